// libFuzzer target: any bytes taken for an exchange parameter file read
// back or are refused whole; what reads is written again and reads back to
// the same bytes.
#include "parameterfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QList<ParameterFile::Record> records;
    if (!ParameterFile::read(bytes, &records)) {
        if (!records.isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray written = ParameterFile::write(records);
    QList<ParameterFile::Record> back;
    if (!ParameterFile::read(written, &back) || back.size() != records.size()
        || ParameterFile::write(back) != written)
        std::abort();
    return 0;
}
