#pragma once
// A display of the joined local players: a receiver of the "UpdatePlayersList" message of
// Players on the same object. Each authored label shows one player in the player's colour,
// with a name from PlayersNames on the same object (kept per device while it stays joined);
// labels past the end of the list show `emptyText` (the first one) or nothing.

#include "engine/Component.h"
#include "engine/ui/Text.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace ironroad {

class PlayersListView : public engine::Component {
    IRONROAD_CLASS(PlayersListView, engine::Component)
public:
    static void bind(engine::ClassBuilder<PlayersListView>& c);

    std::vector<engine::Ref<engine::Text>> labels;
    std::string emptyText = "Press a button to join";
    engine::Color emptyColor{0.8f, 0.8f, 0.8f, 1};

    /// Redraws the labels from Players::PlayersList.
    void UpdatePlayersList();

protected:
    void onFirstRun() override;

private:
    std::unordered_map<int, std::string> names_; // by PlayerControllerType
};

} // namespace ironroad
