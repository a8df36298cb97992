#include "hugeheap.h"

#include <QFile>
#include <QTest>

#include <cstdint>
#include <cstdlib>

#include <unistd.h>

class TestHugeHeap : public QObject
{
    Q_OBJECT

private slots:
    void windowBufferLiesInHugePages();
};

namespace {

// The flags of the mapping that holds `address`, from /proc/self/smaps.
QByteArray mappingFlags(std::uintptr_t address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inside = false;
    for (QByteArray line = smaps.readLine(); !line.isEmpty(); line = smaps.readLine()) {
        const int dash = line.indexOf('-');
        const int blank = line.indexOf(' ');
        if (dash > 0 && blank > dash && !line.startsWith("VmFlags")) {
            bool okStart = false;
            bool okEnd = false;
            const auto start = std::uintptr_t(line.left(dash).toULongLong(&okStart, 16));
            const auto end = std::uintptr_t(line.mid(dash + 1, blank - dash - 1).toULongLong(&okEnd, 16));
            if (okStart && okEnd)
                inside = start <= address && address < end;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).trimmed();
        }
    }
    return {};
}

} // namespace

// The login dialog's window buffer (880 x 590 pixels of 4 bytes) comes from the heap and
// lies wholly in memory advised for huge pages: its first touch is one fault, not five hundred.
void TestHugeHeap::windowBufferLiesInHugePages()
{
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        QSKIP("This system has no transparent huge pages");
    hugeheap::reserve();
    constexpr std::size_t Bytes = 880 * 590 * 4;
    char *volatile block = static_cast<char *>(std::malloc(Bytes));
    QVERIFY(block);
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const auto last = first + Bytes - 1;
    QVERIFY2(last < reinterpret_cast<std::uintptr_t>(sbrk(0)), "the block is a mapping of its own");
    for (const std::uintptr_t address : {first, first + Bytes / 2, last}) {
        const QList<QByteArray> flags = mappingFlags(address).split(' ');
        QVERIFY2(flags.contains("hg"), qPrintable(QString::number(address, 16)));
    }
    std::free(block);
}

QTEST_GUILESS_MAIN(TestHugeHeap)
#include "tst_hugeheap.moc"
