#pragma once

#include "objects/objectbasecreator.h"

// The creators of the container and label components: a class, a Russian
// description, an icon and a palette group, and the component they build.
// They add nothing to the meta-object of ObjectWidgetCreator.
#define ZV_DECLARE_CONTAINER_CREATOR(Name)                                                                            \
    class ZVMETAGUI_EXPORT Name : public ObjectWidgetCreator                                                          \
    {                                                                                                                 \
    public:                                                                                                           \
        Name();                                                                                                       \
        ObjectBase *construct(const ObjectPropertyList &properties) override;                                         \
    };
