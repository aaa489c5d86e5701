#pragma once

// The drop-shadow effect that object widgets draw around a focused or an
// invalid necessary field. The GUI utilities library provides FocusEffect;
// until it does, the form library carries the same small class itself.
#if __has_include("focuseffect.h")
#include "focuseffect.h"
#else
#include "zvmetagui_global.h"

#include <QGraphicsDropShadowEffect>

class ZVMETAGUI_EXPORT FocusEffect : public QGraphicsDropShadowEffect
{

public:
    // With the flag set the effect paints exactly as the drop shadow does.
    explicit FocusEffect(bool dropShadowMode = true, QObject *parent = nullptr)
        : QGraphicsDropShadowEffect(parent), dropShadowMode(dropShadowMode) {}

    bool isDropShadowMode() const { return dropShadowMode; }

private:
    bool dropShadowMode = true;
};
#endif
