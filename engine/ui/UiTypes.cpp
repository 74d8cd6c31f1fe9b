/*
 * Registers the UI enums with the text name of each enumerator, then the widget classes and
 * Canvas. Text and Canvas bind fields of these enum types, so a new enumerator also needs a name
 * in these lists, and a new class its own registerClass call.
 */
#include "engine/EngineTypes.h"
#include "engine/Enum.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace engine {

void registerUiTypes() {
    registerEnum<TextAlign>("TextAlign", {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
    registerEnum<VerticalAlign>("VerticalAlign",
                                {{"Top", VerticalAlign::Top}, {"Middle", VerticalAlign::Middle}, {"Bottom", VerticalAlign::Bottom}});
    registerEnum<CanvasMode>("CanvasMode", {{"ScreenSpace", CanvasMode::ScreenSpace}, {"WorldSpace", CanvasMode::WorldSpace}});
    registerClass<Widget>();
    registerClass<Image>();
    registerClass<Text>();
    registerClass<Button>();
    registerClass<Slider>();
    registerClass<Canvas>();
}

} // namespace engine
