// A print engine for the bridge's tests: every export appends one line to the file
// named by RECORDING_ENGINE_LOG, its name and arguments separated by tabs, and the
// library writes "unloaded" when it leaves the process. Built twice: whole, and with
// RECORDING_ENGINE_DESIGN_ONLY exporting nothing but ShowDesign.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define RECORDING_API extern "C" __attribute__((visibility("default")))

namespace {

using DesignCallback = void (*)(const char *utf8);

void record(const std::string &line)
{
    const char *path = std::getenv("RECORDING_ENGINE_LOG");
    if (!path)
        return;
    if (FILE *file = std::fopen(path, "a")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

// UTF-16 to UTF-8, enough for the texts of the tests (no surrogate pairs).
std::string utf8(const char16_t *text)
{
    std::string out;
    for (; text && *text; ++text) {
        const char16_t c = *text;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct UnloadRecorder
{
    ~UnloadRecorder() { record("unloaded"); }
} unloadRecorder;

} // namespace

#ifndef RECORDING_ENGINE_DESIGN_ONLY

RECORDING_API void SetInit(std::uintptr_t owner, const char16_t *title, const char16_t *data,
                           DesignCallback callback)
{
    record("SetInit\t" + std::string(owner ? "owner" : "0") + "\t" + utf8(title) + "\t" + utf8(data) + "\t" +
           (callback ? "set" : "null"));
}

RECORDING_API void AddGrid(const char16_t *id, std::int32_t rows, std::int32_t cols)
{
    record("AddGrid\t" + utf8(id) + "\t" + std::to_string(rows) + "\t" + std::to_string(cols));
}

RECORDING_API void SetGridCells(const char16_t *id, std::int32_t col, std::int32_t row, const char16_t *text)
{
    record("SetGridCells\t" + utf8(id) + "\t" + std::to_string(col) + "\t" + std::to_string(row) + "\t" +
           utf8(text));
}

RECORDING_API void ShowPreview()
{
    record("ShowPreview");
}

RECORDING_API void ShowPrint(std::int32_t flag)
{
    record("ShowPrint\t" + std::to_string(flag));
}

#endif

RECORDING_API void ShowDesign()
{
    record("ShowDesign");
}
