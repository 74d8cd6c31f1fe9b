/*
 * Binds the layout fields and hit flag; rect_ and scale_ stay unbound because layout computes
 * them.
 */
#include "engine/ui/Widget.h"

namespace engine {

void Widget::bind(ClassBuilder<Widget>& c) {
    c.field("anchorMin", &Widget::anchorMin);
    c.field("anchorMax", &Widget::anchorMax);
    c.field("offsetMin", &Widget::offsetMin);
    c.field("offsetMax", &Widget::offsetMax);
    c.field("raycastTarget", &Widget::raycastTarget);
}

} // namespace engine
