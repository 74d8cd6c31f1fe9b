#pragma once
// A component base with one class-wide instance that survives scene loads: the first component
// of class T becomes Instance() and its object is kept across loads; the object of any later
// one (a second copy in a reloaded scene) is destroyed at once (at the end of the frame).
// A T that overrides onCreated calls DontDestroySingleton<T>::onCreated() first.

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/World.h"

namespace Vantrel {

template <class T>
class DontDestroySingleton : public engine::Component {
    IRONROAD_CLASS_NAMED(DontDestroySingleton<T>, "DontDestroySingleton<" + T::className() + ">", engine::Component)
public:
    static T* Instance() {
        T* t = instance_.get();
        return t && !t->destroyed() ? t : nullptr;
    }

protected:
    void onCreated() override {
        if (Instance()) {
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
