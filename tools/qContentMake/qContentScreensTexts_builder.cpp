// The texts the screens show, English and French, by id. Every label and
// button of a screen table names one of these; the tests check that both
// languages fit the boxes they are written in.
#include "tools/qContentMake/qContentScreens.h"

namespace qContentScreens
{
std::vector<SText> const& Texts()
{
    static std::vector<SText> const s_v = {
        {"GAME_TITLE", "ZORB", "ZORB"},
        {"GAME_SUBTITLE", "A small sample adventure", "Une petite aventure d'exemple"},
        {"LOADING", "Loading", "Chargement"},
        {"SAVING", "Saving", "Sauvegarde"},
        {"PRESS_START", "Press any key", "Appuyez sur une touche"},
        {"BUTTON_OK", "OK", "OK"},
        {"BUTTON_CANCEL", "Cancel", "Annuler"},
        {"BUTTON_BACK", "Back", "Retour"},
        {"VIDEO_SKIP", "Esc: skip", "Échap : passer"},
        {"VIDEO_SCREEN_MODE", "Del: screen", "Suppr : écran"},
        {"HUD_SWITCH", "Switch!", "Changez !"},
    };
    return s_v;
}
} // namespace qContentScreens
