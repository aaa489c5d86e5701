// libFuzzer target: any text goes through tokenizing, parsing, SQL
// generation in both modes and the text writer without crashing.
#include "metaqueryfixture.h"

#include <cstddef>
#include <cstdint>

namespace {

TranslatorCore &engine()
{
    static TranslatorCore *core = [] {
        auto *c = new TranslatorCore;
        mqfixture::fill(*c);
        return c;
    }();
    return *core;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    TranslatorCore &core = engine();
    for (int access = 0; access < 2; ++access) {
        if (access)
            mqfixture::applyAccess(core);
        else
            core.setFullAccess(true);
        for (int simple = 0; simple < 2; ++simple) {
            QueryInfoPtr root;
            ErrorCode e = core.parseText(text, root);
            if (root) {
                (void)root->toMetaQueryText();
                if (!e.failed())
                    e = core.generateSql(root, simple != 0, false);
                root->releaseLinks();
            }
        }
    }
    return 0;
}
