/*
 * Places widgets on the screen, routes the pointer to buttons and paints the result. A layout pass
 * refills one flat list of widgets in draw order; painting walks it forwards and hit testing walks
 * it backwards, so what is seen on top is also hit first. The list holds raw pointers, so it is
 * rebuilt at the start of a frame and again before drawing, and is emptied when a scene unloads.
 * The held button is kept as a Ref between frames instead.
 */
#include "engine/ui/UiModule.h"

#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Widget.h"

#include <algorithm>

namespace engine {

namespace {

// Anchors scale with the parent and offsets with the canvas. With a parent at x 0 and 1000 wide,
// anchors 0.5 to 1, offsetMin.x 20 and s 0.5, the left edge is 510 and the width 490. Crossed
// edges collapse to zero size.
UiRect anchored(const Widget& w, const UiRect& p, float s) {
    float x0 = p.x + w.anchorMin.x * p.width + w.offsetMin.x * s;
    float y0 = p.y + w.anchorMin.y * p.height + w.offsetMin.y * s;
    float x1 = p.x + w.anchorMax.x * p.width + w.offsetMax.x * s;
    float y1 = p.y + w.anchorMax.y * p.height + w.offsetMax.y * s;
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Draw order of canvases: world-space first (far before near), then screen-space, each by
// sortOrder, then in the order they were enabled.
bool drawnBefore(const Canvas* a, const Canvas* b) {
    bool aw = a->mode == CanvasMode::WorldSpace, bw = b->mode == CanvasMode::WorldSpace;
    if (aw != bw) return aw;
    if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
    if (aw && a->depth() != b->depth()) return a->depth() > b->depth();
    // Ties must give false, so that the insertion sort leaves equal canvases in live-list order.
    return false;
}

} // namespace

void UiModule::layout(World& world) {
    entries_.clear();
    canvases_.clear();
    for (const auto& e : world.live<Canvas>().entries()) {
        Canvas* c = e.item;
        if (c->activeAndEnabled()) canvases_.push_back(c);
    }

    const int sw = world.screen().width(), sh = world.screen().height();
    Camera* cam = nullptr;
    bool camLooked = false;
    for (Canvas* c : canvases_) {
        c->visible_ = false;
        if (c->mode == CanvasMode::ScreenSpace) {
            c->scale_ = c->scaleFor(sw, sh);
            c->rect_ = {0, 0, static_cast<float>(sw), static_cast<float>(sh)};
            c->depth_ = 0;
            c->visible_ = true;
            continue;
        }
        // The camera is looked up at most once per layout, and only if a world-space canvas needs
        // it; a null result is remembered too.
        if (!camLooked) cam = Camera::main(world), camLooked = true;
        if (!cam) continue;
        Transform& t = c->transform();
        Vec3 p = cam->worldToScreenPoint(t.position());
        // Stored before the sort below, which compares depths.
        c->depth_ = p.z;
        if (!cam->orthographic && p.z <= cam->nearPlane) continue;
        float s = cam->pixelsPerUnitAt(p.z) * t.lossyScale().x;
        // Written as a negation so that a NaN scale is rejected along with zero and negative ones.
        if (!(s > 0)) continue;
        float w = c->size.x * s, h = c->size.y * s;
        c->scale_ = s;
        c->rect_ = {p.x - w * 0.5f, p.y - h * 0.5f, w, h};
        c->visible_ = true;
    }
    // Insertion sort: stable and allocation-free; there are only a handful of canvases.
    for (std::size_t i = 1; i < canvases_.size(); ++i) {
        Canvas* c = canvases_[i];
        std::size_t j = i;
        while (j > 0 && drawnBefore(c, canvases_[j - 1])) canvases_[j] = canvases_[j - 1], --j;
        canvases_[j] = c;
    }
    for (Canvas* c : canvases_)
        if (c->visible_) layoutTree(c->object(), c->rect_, c->scale_, *c);
}

void UiModule::layoutTree(SceneObject& object, const UiRect& parent, float scale, Canvas& canvas) {
    UiRect inner = parent;
    bool first = true;
    for (const auto& comp : object.components()) {
        auto* w = detail::componentAs<Widget>(comp.get());
        if (!w) continue;
        // Done before the children are placed, so a fill image among them is laid out with anchors
        // that match the current value.
        if (auto* slider = detail::componentAs<Slider>(comp.get())) slider->syncFill();
        w->rect_ = anchored(*w, parent, scale);
        w->scale_ = scale;
        // A disabled widget still sets the rectangle for the children; it is only left out of the
        // draw list.
        if (first) inner = w->rect_, first = false;
        if (w->enabled()) entries_.push_back({w, &canvas});
    }
    Transform& t = object.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i) {
        SceneObject& child = t.child(i).object();
        if (!child.activeSelf() || child.find<Canvas>()) continue; // a nested canvas lays out itself
        layoutTree(child, inner, scale, canvas);
    }
}

Widget* UiModule::widgetAt(Vec2 p) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        Widget* w = it->widget;
        if (w->raycastTarget && w->screenRect().contains(p)) return w;
    }
    return nullptr;
}

Button* UiModule::buttonFor(Widget* hit) const {
    if (!hit) return nullptr;
    if (auto* b = detail::componentAs<Button>(static_cast<Component*>(hit))) return b;
    for (Transform* t = &hit->transform(); t; t = t->parent()) {
        SceneObject& o = t->object();
        // A disabled button is passed over and the climb goes on, but a non-interactable one is
        // returned, so it absorbs the press instead of an outer button getting it.
        if (auto* b = o.find<Button>(); b && b->enabled()) return b;
        // Tested after the button lookup, so a button on the canvas's own object still counts.
        if (o.find<Canvas>()) break; // buttons above the canvas are not part of this tree
    }
    return nullptr;
}

Button* UiModule::pressedButton() const { return pressed_.get(); }

void UiModule::setPressed(Button* b) {
    if (Button* old = pressed_.get(); old && old != b) old->pressed_ = false;
    pressed_ = b ? Ref<Button>(b) : Ref<Button>();
    if (b) b->pressed_ = true;
}

void UiModule::beginFrame(World& world) {
    layout(world);
    const Input* input = world.module<Input>();
    if (!input) {
        pointerOverUi_ = false;
        return;
    }
    Vec2 at = input->pointerPosition();
    Widget* hit = widgetAt(at);
    pointerOverUi_ = hit != nullptr;
    Button* under = buttonFor(hit);

    // A press that misses every usable button also clears the one held before.
    if (input->pointerWentDown()) setPressed(under && under->usable() ? under : nullptr);
    Button* held = pressed_.get();
    // Only the visible flag drops when the pointer slides off; the Ref stays, so sliding back
    // shows the button pressed again and a release there clicks.
    if (held) held->pressed_ = held->usable() && under == held; // shows pressed only while over it

    if (input->pointerWentUp()) {
        // Decided before setPressed clears the state. A press and release reported in the same
        // frame pass through both branches and still click.
        bool click = held && held->usable() && under == held;
        setPressed(nullptr);
        // Last: the click may destroy widgets or load a scene, which leaves entries_ stale.
        if (click) held->click();
    }
}

void UiModule::draw(World& world, UiPainter& painter) {
    layout(world);
    for (const Entry& e : entries_) e.widget->paint(painter);
}

void UiModule::render(World& world) {
    if (painter_) draw(world, *painter_);
}

void UiModule::sceneUnloading(World&) {
    entries_.clear();
    canvases_.clear();
    pressed_.reset();
    pointerOverUi_ = false;
}

} // namespace engine
