// libFuzzer target: any text read as a form template gives a tree or the
// message-box node; a tree written back is well-formed XML that reads into
// a tree of the same shape.
#include "objectbasetemplate.h"

#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int countNodes(ObjectBaseTemplate *node, int depth)
{
    if (!node || depth > 1000)
        return 0;
    int count = 1;
    for (ObjectBaseTemplate *child : node->getChildObjectTemplates())
        count += countNodes(child, depth + 1);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    for (bool wrapped : {true, false}) {
        ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(text, wrapped);
        if (!root)
            std::abort();
        const QString written = ObjectBaseTemplate::buildObjectTemplate(root, wrapped);
        QXmlStreamReader check(written);
        while (!check.atEnd())
            check.readNext();
        if (check.hasError())
            std::abort();
        ObjectBaseTemplate *back = ObjectBaseTemplate::parseObjectTemplate(written.toUtf8(), wrapped);
        if (!back || countNodes(back, 0) != countNodes(root, 0))
            std::abort();
        ObjectBaseTemplate::deleteTree(back);
        ObjectBaseTemplate::deleteTree(root);
    }
    ObjectBaseTemplate::parseObjectConnections(text);
    return 0;
}
