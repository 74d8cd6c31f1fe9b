#pragma once
// Player names for local players: a fixed list of 64 short handles, handed out at random,
// with or without taking them out of the list.

#include "engine/Component.h"

#include <string>
#include <vector>

namespace ironroad {

class PlayersNames : public engine::Component {
    IRONROAD_CLASS(PlayersNames, engine::Component)
public:
    static void bind(engine::ClassBuilder<PlayersNames>& c);
    PlayersNames();

    /// A name drawn uniformly from the list with the shared random generator; with Remove it is
    /// taken out (the later names move up). On an empty list: "" and a warning.
    std::string Names(bool Remove);

    /// The names left, in their fixed order.
    const std::vector<std::string>& names() const { return NamesList; }
    static constexpr std::size_t kNameCount = 64;

protected:
    void onCreated() override;

private:
    void fill();
    std::vector<std::string> NamesList;
};

} // namespace ironroad
