#pragma once

// The private record of a Gantt graphics view, for subclasses that build
// and fill one before the view (the view's protected constructor takes it
// and owns it, with the scene it names, from then on).

#include "ganttgraphicsscene.h"
#include "ganttgraphicsview.h"

namespace KDGantt {

class GraphicsView::Private
{
public:
    AbstractRowController *rowController = nullptr;
    HeaderWidget *header = nullptr;
    GraphicsScene *scene = nullptr;
};

} // namespace KDGantt
