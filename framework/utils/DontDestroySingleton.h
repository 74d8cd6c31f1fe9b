#pragma once
// A component base with one class-wide instance that survives scene loads: the first component
// of class T becomes Instance() and its object is kept across loads; the object of any later
// one (a second copy in a reloaded scene) is gone at once: switched off in its creation step,
// so none of its components gets a first run or any later step, and destroyed at the end of
// the frame.
// A T that overrides onCreated calls DontDestroySingleton<T>::onCreated() first.

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/World.h"

namespace Vantrel {

template <class T> class DontDestroySingleton : public engine::Component {
    IRONROAD_CLASS_NAMED(DontDestroySingleton<T>, "DontDestroySingleton<" + T::className() + ">", engine::Component)
public:
    static T* Instance() {
        T* t = instance_.get();
        return t && !t->destroyed() ? t : nullptr;
    }

protected:
    void onCreated() override {
        if (Instance()) {
            // The destroy waits for the frame's end; switched off now, the object's components
            // (those created before this one included) take no first run and no step meanwhile.
            object().setActive(false);
            world().destroy(object());
            return;
        }
        instance_ = engine::Ref<T>(static_cast<T*>(this));
        world().keepAcrossLoads(object());
    }

private:
    static inline engine::Ref<T> instance_;
};

} // namespace Vantrel
