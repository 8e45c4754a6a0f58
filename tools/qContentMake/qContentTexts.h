// The sample content's text tables: every authored/Texts/<name>.tsv becomes
// the table "<name>.xls" of the archive "Texts", cooked as the program reads
// it (the id list, one list per authored language, the raw list). A source
// is tab-separated UTF-8: a header row of column names ("ID", "RAW" or a
// language symbol such as "EN", "FR"), then one row per text with as many
// cells. Other builders' tables are new .tsv files, no code.
#pragma once

#include <string>

#include "Common/Localization/qLocalTextTable.h"

inline char const* const c_szContentTextArchive = "Texts";
inline char const* const c_szContentTextSourceFolder = "Texts/";  // under the authored sources

// Game-engine text ids of "KTexts~GAM.xls" the sample data uses.
inline constexpr unsigned int c_uContentKTextSubtitle = 1;        // a subtitle line
inline constexpr unsigned int c_uContentKTextDialogue = 2;        // a talking character's box
inline constexpr unsigned int c_uContentKTextInteraction = 3;     // the contextual interaction text
inline constexpr unsigned int c_uContentKTextSkip = 4;            // the cinematic skip prompt
inline constexpr unsigned int c_uContentKTextHelmetNotice = 22;   // the diamond-helmet notice's lead text
inline constexpr unsigned int c_uContentKTextHelmetGate = 23;     // the stage's first diamond helmet's name
inline constexpr unsigned int c_uContentKTextHelmetCrate = 24;    // and its second's
inline constexpr unsigned int c_uContentKTextVideoTitle = 25;     // the stage's unlockable video's title
inline constexpr unsigned int c_uContentKTextSceneFirst = 30;     // level 0's scene: its first line
inline constexpr unsigned int c_uContentKTextSceneSecond = 31;    // and its second

// The credits table of the root settings: ids name their line style
// ("BigTitle", "Title", "Name").
inline char const* const c_szContentCreditsTable = "Credits~GAM.xls";

// The rows of a source into the cooking content (cells appended as the
// cooking step joins them). False with the line and the rule in a_rsError:
// no header, a header cell that names no column, a column named twice, a row
// of another cell count, an empty or repeated id, text that is not UTF-8.
bool qContentReadTextTable(std::string const& a_sText, qCLocalTextCookingContent& a_roContent, std::string& a_rsError);
