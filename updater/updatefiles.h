#pragma once

// The files the updater works with. Every one lies in the updater's own folder, which is the
// client's folder too: the client starts the updater from there.

namespace updatefiles {

// The client program that is replaced.
inline constexpr char clientProgram[] = "zeponotejet";
// The complete download, written next to the client before it takes the client's name.
inline constexpr char download[] = "notejet.dll";
// Optional; [sys] durl overrides every other download address.
inline constexpr char sysSettings[] = "sys_sys.ini";
// The product settings shared with the client: [product] upurl, cafile, updatekey.
inline constexpr char productSettings[] = "product.ini";

} // namespace updatefiles
