#pragma once
// A UI slider showing a value between minValue and maxValue (a health bar). The value is kept
// within the range: setting it outside clamps it, and moving a bound re-clamps it. It fills
// from the left: either by sizing a referenced fill Image (its anchorMax.x follows the
// normalised value within its own anchorMin.x .. 1) or, without one, by drawing fillColor over
// backgroundColor itself. It takes no pointer input.

#include "engine/Color.h"
#include "engine/Ref.h"
#include "engine/ui/Widget.h"

namespace engine {

class Image;

class Slider : public Widget {
    IRONROAD_CLASS(Slider, Widget)
public:
    static void bind(ClassBuilder<Slider>& c);

    Ref<Image> fill; ///< optional fill image whose right edge follows the value
    Color fillColor{0.85f, 0.15f, 0.15f, 1};
    Color backgroundColor{0, 0, 0, 0.5f};
    /// Least part of the bar drawn filled while the value is above minValue, so a nearly empty
    /// bar still shows that something is left. 0: the fill follows the value exactly.
    float minimumFill = 0;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    /// The value, within [minValue, maxValue].
    float value() const;
    /// 0 at minValue, 1 at maxValue (0 when the range is empty).
    float normalizedValue() const;
    /// The part drawn filled: normalizedValue(), raised to minimumFill while above minValue.
    float shownFill() const;
    void setValue(float v);
    /// Moves the lower bound (the upper one follows when it would cross) and re-clamps the value.
    void setMinValue(float v);
    /// Moves the upper bound (the lower one follows when it would cross) and re-clamps the value.
    void setMaxValue(float v);

    void paint(UiPainter& painter) const override;

protected:
    void onFirstRun() override;

private:
    friend class UiModule;
    void syncFill();

    float min_ = 0;
    float max_ = 1;
    float value_ = 1;
};

} // namespace engine
