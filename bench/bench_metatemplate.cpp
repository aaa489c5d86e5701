// Hiding empty containers in a form's template tree: hideEmptyObjectTemplates
// on chains of 22 and 64 levels (each level a follower and a widget holding
// the next level) against a bare walk that visits every node once.
#include "objectbasetemplate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

ObjectBaseTemplate *node(const QString &type, const QString &name)
{
    auto *result = new ObjectBaseTemplate();
    result->setObjectType(type);
    result->setObjectName(name);
    return result;
}

void buildChain(ObjectBaseTemplate &root, int depth)
{
    ObjectBaseTemplate *level = &root;
    for (int i = 0; i < depth; ++i) {
        ObjectBaseTemplate *inner = node(QStringLiteral("widget"), QStringLiteral("level%1").arg(i));
        ObjectBaseTemplate *follower = node(QStringLiteral("widget"), QStringLiteral("follower%1").arg(i));
        follower->setObjectParentName(inner->getObjectName());
        level->addChildObjectTemplate(follower);
        level->addChildObjectTemplate(inner);
        level = inner;
    }
    level->addChildObjectTemplate(node(QStringLiteral("container"), QStringLiteral("bottom")));
}

// The bare work: every node visited once, its flag set.
int bareWalk(ObjectBaseTemplate *n)
{
    int visited = 1;
    for (ObjectBaseTemplate *child : n->getChildObjectTemplates())
        visited += bareWalk(child);
    n->setVisible(!n->getChildObjectTemplates().isEmpty());
    return visited;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = 2000;
    for (const int depth : {22, 64}) {
        ObjectBaseTemplate root;
        root.setObjectType(QStringLiteral("widget"));
        buildChain(root, depth);
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < rounds; ++r)
            root.hideEmptyObjectTemplates(nullptr);
        const double hide = timer.nsecsElapsed() / 1000.0 / rounds;
        timer.restart();
        int visited = 0;
        for (int r = 0; r < rounds; ++r)
            visited += bareWalk(&root);
        const double bare = timer.nsecsElapsed() / 1000.0 / rounds;
        out << "depth " << depth << ": " << QString::number(hide, 'f', 2) << " us, bare walk "
            << QString::number(bare, 'f', 2) << " us (" << visited / rounds << " nodes), ratio "
            << QString::number(hide / bare, 'f', 2) << "\n";
        for (ObjectBaseTemplate *child : root.getChildObjectTemplates())
            ObjectBaseTemplate::deleteTree(child);
    }
    return 0;
}
