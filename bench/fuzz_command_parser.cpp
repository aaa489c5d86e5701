// libFuzzer target: any line a peer may send goes through the header and
// body readers of both wire forms, the relay (header kept, arguments passed
// on as bytes) and the argument decoders, without crashing or aborting. A
// command that reads back is written again and must read back the same.
#include "command.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void decode(const QList<Argument> &args, int depth)
{
    for (const Argument &a : args) {
        a.toVariant();
        a.toRaw();
        if (depth < 8)
            decode(a.children(), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char *>(data), int(size));

    Command relayed;
    if (relayed.ParseHeaderFromData(line, true)) {
        QByteArray out;
        relayed.MakeXmlToData(out, true);
        relayed.ParseBodyFromData(line, true);
    }

    Command parsed;
    if (parsed.ParseXmlFromData(line)) {
        decode(parsed.children(), 0);
        const QByteArray written = parsed.MakeXml(false).toUtf8();
        Command back;
        if (!back.ParseXmlFromData(written) || !(back == parsed) || back.GetArgsSize() != parsed.GetArgsSize())
            std::abort();
    }

    Command json;
    if (json.ParseJsonFromData(line))
        decode(json.children(), 0);
    return 0;
}
