/*
 * Redraws every label from the current list instead of tracking single changes. onFirstRun draws
 * the opening state; later calls arrive by name through NamedMessage, which is why bind registers
 * UpdatePlayersList. Names are cached by device type, since player numbers can repeat.
 */
#include "extras/PlayersListView.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "extras/Players.h"
#include "extras/PlayersNames.h"

namespace ironroad {

void PlayersListView::bind(engine::ClassBuilder<PlayersListView>& c) {
    c.field("labels", &PlayersListView::labels);
    c.field("emptyText", &PlayersListView::emptyText);
    c.field("emptyColor", &PlayersListView::emptyColor);
    c.method("UpdatePlayersList", &PlayersListView::UpdatePlayersList);
}

void PlayersListView::onFirstRun() { UpdatePlayersList(); }

void PlayersListView::UpdatePlayersList() {
    Players* players = find<Players>();
    if (!players) {
        engine::log::error(engine::formatText("PlayersListView on '{0}': no Players on the same object", {object().path()}));
        return;
    }
    PlayersNames* namer = find<PlayersNames>();
    // Players who left give their names back to nobody: names are only ever taken once.
    std::erase_if(names_, [&](const auto& entry) {
        // Dropping the entry of a device that has left means it draws a new name if it joins
        // again.
        for (const Player& p : players->PlayersList)
            if (p.PlayerControllerType == entry.first) return false;
        return true;
    });
    const auto& list = players->PlayersList;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        engine::Text* label = labels[i].get();
        if (!label) continue;
        if (i < list.size()) {
            const Player& p = list[i];
            auto it = names_.find(p.PlayerControllerType);
            // Drawn once per joined device, so redraws keep the name. Without a PlayersNames the
            // cached name is empty.
            if (it == names_.end()) it = names_.emplace(p.PlayerControllerType, namer ? namer->Names(true) : std::string()).first;
            std::string text = "P";
            // Numbers start at 0, so the first player reads "P1  DriftFox  (Joystick 1)".
            text += std::to_string(p.PlayerNumber + 1);
            text += "  " + it->second + "  (" + p.PlayerControllerName + ")";
            label->text = std::move(text);
            label->color = p.PlayerColor;
        } else {
            // With two players and four labels, the third shows emptyText and the fourth is blank.
            label->text = i == list.size() ? emptyText : std::string();
            label->color = emptyColor;
        }
    }
}

} // namespace ironroad
