// Hiding empty containers in a form's template tree: hideEmptyObjectTemplates
// on chains of 22 and 64 levels (each level a follower and a widget holding
// the next level) against a bare walk that visits every node once. Exits 1
// when a follower is not as the sibling it names, an empty container is
// left shown, or the walk misses a node.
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

// After hiding: every follower as the sibling it names, empty containers
// hidden. The number of nodes that are not.
int wrongAfterHiding(ObjectBaseTemplate *n)
{
    int wrong = 0;
    const QList<ObjectBaseTemplate *> children = n->getChildObjectTemplates();
    for (ObjectBaseTemplate *child : children) {
        if (child->isContainer() && child->getChildObjectTemplates().isEmpty() && child->isVisible())
            ++wrong;
        if (!child->getObjectParentName().isEmpty()) {
            for (ObjectBaseTemplate *sibling : children)
                if (sibling->getObjectName() == child->getObjectParentName() && sibling->isVisible() != child->isVisible())
                    ++wrong;
        }
        wrong += wrongAfterHiding(child);
    }
    return wrong;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = 2000;
    bool right = true;
    for (const int depth : {22, 64}) {
        ObjectBaseTemplate root;
        root.setObjectType(QStringLiteral("widget"));
        buildChain(root, depth);
        QElapsedTimer timer;
        timer.start();
        for (int r = 0; r < rounds; ++r)
            root.hideEmptyObjectTemplates(nullptr);
        const double hide = timer.nsecsElapsed() / 1000.0 / rounds;
        const int wrong = wrongAfterHiding(&root);
        timer.restart();
        int visited = 0;
        for (int r = 0; r < rounds; ++r)
            visited += bareWalk(&root);
        const double bare = timer.nsecsElapsed() / 1000.0 / rounds;
        out << "depth " << depth << ": " << QString::number(hide, 'f', 2) << " us, bare walk "
            << QString::number(bare, 'f', 2) << " us (" << visited / rounds << " nodes), ratio "
            << QString::number(hide / bare, 'f', 2) << "; nodes wrong after hiding " << wrong << "\n";
        right = right && wrong == 0 && visited / rounds == 2 * depth + 2;
        for (ObjectBaseTemplate *child : root.getChildObjectTemplates())
            ObjectBaseTemplate::deleteTree(child);
    }
    return right ? 0 : 1;
}
