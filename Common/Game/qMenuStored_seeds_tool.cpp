// Writes the seed corpus of the menu objects' fuzz target from objects our
// own savers wrote, as text and binary object files, plus cut and edited
// copies: navigable and zone descriptions (and the old navigable class
// name), game-button descriptions at minors 9 and 10 with arrays of 3 and 7
// entries, a grid of 0 cells, a cell rate not a number and an unknown style
// name; the button style; the UI style objects; credits with lines of minors
// 0 (kinds 1 and 5) and 1.
// Commit the folder.
//   qMenuStored_seeds <corpus folder>
#include <limits>
#include <string>

#include "Common/Game/qGameCredits.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Game/qUIStyleGo.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Ui/qUiStored_testutil.h"

namespace
{
// Saves the object in both forms, and on request adds copies that break off early, so the fuzzer
// starts with inputs that end in the middle of an object.
void MenuSeedsWrite(std::string const& a_sFolder, std::string const& a_sName, qISerializable& a_ro, bool a_bCuts)
{
    std::string const sText = SaveText(a_ro), sBinary = SaveBinary(a_ro);
    Write(a_sFolder, a_sName + ".ot", sText);
    Write(a_sFolder, a_sName + ".ob", sBinary);
    if (!a_bCuts)
        return;
    // Cuts at every seventh line end and leaves that line end out: "-cut-7.ot" holds the first
    // seven lines without the last newline.
    unsigned int uLine = 0;
    for (size_t u = sText.find('\n'); u != std::string::npos; u = sText.find('\n', u + 1))
        if (++uLine % 7 == 0)
            Write(a_sFolder, a_sName + "-cut-" + std::to_string(uLine) + ".ot", sText.substr(0, u));
    // Starts at 0, so the first binary cut is an empty file. A binary of 100 bytes gives cuts of
    // 0, 37 and 74 bytes.
    for (size_t u = 0; u < sBinary.size(); u += 37)
        Write(a_sFolder, a_sName + "-cut-" + std::to_string(u) + ".ob", sBinary.substr(0, u));
}

// Creates the child through its registered class and links it both ways, by its parent pointer and
// in the parent's child vector. Later calls such as GetNavigableChildren need it in that vector.
template <class T>
T* MenuSeedsChild(qC2dElementDesc& a_roParent, char const* a_szName)
{
    T* const p = static_cast<T*>(qCTRegisterClass<T>::MetaClass()->CreateObject());
    p->m_sName = qCTString<char>(a_szName);
    p->m_pParent = &a_roParent;
    a_roParent.m_vpChildren.AddParam(p);
    return p;
}

// Shared by the zone's buttons, the plain button seeds and the wild ones, so a change here alters
// all of them.
void MenuSeedsButton(qCUIGameButtonDesc& a_ro)
{
    a_ro.m_sRawText = "OK";
    a_ro.m_eMode = qSUIGameButtonMode::Switch;
    a_ro.m_fSizeX = 0.1f;
    a_ro.m_fSizeY = 0.05f;
    qCUIGameButtonStateAnim& r = a_ro.m_oStyle.m_aoStateAnims[0];
    r.m_bSheetAnimated = true;
    r.m_uColumns = 4;
    r.m_sElementAnim = "pulse";
    a_ro.m_oStyle.m_oPictureSize.m_fPosX = 0.5f;
    a_ro.m_oStyle.m_oTextSize.m_fPosY = 0.5f;
    a_ro.m_oStyle.m_oTextStyle.m_fSize = 0.02f;
    a_ro.m_aoPictureColors[1] = qCColor(0.5f, 0.5f, 0.5f, 0.5f);
}
} // namespace

int main(int a_iArgc, char** a_aszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qMenuStored_seeds <corpus folder>\n");
        return 2;
    }
    // Same start-up as in the fuzz target, done before the first object is made or saved.
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true);
    std::string const sFolder = a_aszArgv[1];

    qCUINavigableDesc oNavigable;
    oNavigable.m_sName = "nav";
    // One neighbour name points back at the object itself, the next at a name that no object here
    // has.
    oNavigable.m_sUpNeighbourName = "nav";
    oNavigable.m_sRightNeighbourName = "nobody";
    MenuSeedsWrite(sFolder, "navigable", oNavigable, true);
    // Only the class name in the header changes; the body stays as saved, so the loader has to
    // accept the old name for the same content.
    Write(sFolder, "navigable-old-name.ot", Replace(SaveText(oNavigable), "qCUINavigableDesc[", "qCUISelectableDesc["));

    qCUINavigableZoneDesc oZone;
    oZone.m_sName = "zone";
    for (char const* sz : {"a", "b", "c"})
        MenuSeedsButton(*MenuSeedsChild<qCUIGameButtonDesc>(oZone, sz));
    MenuSeedsChild<qCUINavigableDesc>(oZone, "d");
    // This child is no navigable description, so the zone seed also holds a child that the grid
    // setup has to leave out.
    MenuSeedsChild<qC2dElementDesc>(oZone, "plain");
    qCTVector<qCUINavigableDesc*> v;
    oZone.GetNavigableChildren(v);
    // Done before saving, so the zone seed carries what the grid setup with 2 wrote into the
    // children.
    qCUINavigableZoneDesc::_AutoSetupAsGrid(v, 2);
    MenuSeedsWrite(sFolder, "zone", oZone, true);

    qCUIGameButtonDesc oButton;
    MenuSeedsButton(oButton);
    MenuSeedsWrite(sFolder, "button", oButton, true);
    std::string const sButton = SaveText(oButton);
    // The searched text holds class name, id and minor just as the saver writes them, so it has to
    // follow when the class's minor is raised. The body is still the one written at minor 10.
    Write(sFolder, "button-minor-9.ot",
          Replace(sButton, "qCUIGameButtonDesc[256146614](1.10)", "qCUIGameButtonDesc[256146614](1.9)"));
    // Only the stated length changes, not the entries after it. With 3 there are entries left
    // over; with 7 the loader looks for two that were not written.
    Write(sFolder, "button-arrays-3.ot", Replace(sButton, "u|Array.Length=5", "u|Array.Length=3"));
    Write(sFolder, "button-arrays-7.ot", Replace(sButton, "u|Array.Length=5", "u|Array.Length=7"));
    Write(sFolder, "button-anim-minor-0.ot",
          Replace(sButton, "qCUIGameButtonStateAnim[256146599](1.1)", "qCUIGameButtonStateAnim[256146599](1.0)"));
    // The number still fits 32 bits, whose largest value is 4294967295, so it reads as a proper
    // length although the file holds only five entries.
    Write(sFolder, "button-array-huge.ot", Replace(sButton, "u|Array.Length=5", "u|Array.Length=4000000000"));
    {
        // One object is altered step by step, so each seed keeps the earlier changes unless they
        // are set again. The last ones have 4 columns but still 4294967295 rows.
        qCUIGameButtonDesc oWild;
        MenuSeedsButton(oWild);
        oWild.m_oStyle.m_aoStateAnims[0].m_uColumns = 0;
        oWild.m_oStyle.m_aoStateAnims[0].m_uRows = 0;
        MenuSeedsWrite(sFolder, "button-grid-0", oWild, false);
        // Multiplied in 32 bits, these two counts wrap round to 1 cell, while the loop frame is
        // 4294967280.
        oWild.m_oStyle.m_aoStateAnims[0].m_uColumns = 0xFFFFFFFFu;
        oWild.m_oStyle.m_aoStateAnims[0].m_uRows = 0xFFFFFFFFu;
        oWild.m_oStyle.m_aoStateAnims[0].m_uLoopFrame = 0xFFFFFFF0u;
        MenuSeedsWrite(sFolder, "button-grid-huge", oWild, false);
        oWild.m_oStyle.m_aoStateAnims[0].m_uColumns = 4;
        oWild.m_sStyleName = "nobody";
        oWild.m_eMode = static_cast<qSUIGameButtonMode::EType>(77);
        // The text saver refuses NaN and infinities: the text is saved with
        // finite stand-ins written over afterwards, the binary as it is.
        oWild.m_oStyle.m_aoStateAnims[0].m_fFramesPerSecond = 4321.0f;
        oWild.m_oStyle.m_oTextStyle.m_fSize = 8765.0f;
        // 4321 and 8765 serve as marks to search for: they have to be printed as whole numbers and
        // turn up nowhere else in the text, or the wrong field would be changed.
        Write(sFolder, "button-cps-nan.ot", Replace(Replace(SaveText(oWild), "=4321\n", "=nan\n"), "=8765\n", "=inf\n"));
        oWild.m_oStyle.m_aoStateAnims[0].m_fFramesPerSecond = std::numeric_limits<float>::quiet_NaN();
        oWild.m_oStyle.m_oTextStyle.m_fSize = std::numeric_limits<float>::infinity();
        Write(sFolder, "button-cps-nan.ob", SaveBinary(oWild));
    }

    qCUIGameButtonStyle oStyle;
    oStyle.m_aoStateAnims[2].m_uColumns = 2;
    MenuSeedsWrite(sFolder, "button-style", oStyle, true);

    qCUITextStyleGo oTextGo;
    oTextGo.SetGoName("text"_qs);
    MenuSeedsWrite(sFolder, "text-style-go", oTextGo, false);
    qCUISplitPictureStyleGo oSplitGo;
    MenuSeedsWrite(sFolder, "split-style-go", oSplitGo, false);
    qCUISplitScrollBarStyleGo oBarGo;
    // Twice 4294967295 does not fit 32 bits and would wrap to 4294967294, so a tile count computed
    // from this pair is put to the test.
    oBarGo.m_oStyle.m_au2Repeat[2] = qCUInt2(4294967295u, 2);
    MenuSeedsWrite(sFolder, "scrollbar-style-go", oBarGo, true);
    qCUIGameButtonStyleGo oButtonGo;
    MenuSeedsWrite(sFolder, "button-style-go", oButtonGo, true);

    qCGameCredits oCredits;
    // Set before the loop, because each line's SetTextId is given this reference.
    oCredits.m_rrCreditsText = qCTResourceRef<qCLocalText>("Texts"_qs, "Credits~LTK.xls"_qs);
    for (char const* sz : {"Title", "Name"})
    {
        qCGameCreditsLine* const p =
            qCTRegisterClass<qCGameCreditsLine>::MetaClass()->CreateObjectPtrT<qCGameCreditsLine>();
        p->m_sLineType = qCTStr<char>(sz);
        p->SetTextId(oCredits.m_rrCreditsText, qCTStr<char>(sz));
        oCredits.m_vpLines.AddParam(p);
    }
    MenuSeedsWrite(sFolder, "credits", oCredits, true);
    // Lowers the line's minor in the header only. The two seeds below then put a number where
    // "Title" stood, while the "Name" strings stay as they are.
    std::string const sOld = Replace(SaveText(oCredits), "qCGameCreditsLine[267374858](1.1)",
                                     "qCGameCreditsLine[267374858](1.0)");
    Write(sFolder, "credits-minor-0-kind-1.ot", Replace(sOld, "s|=Title\n", "u|=1\n"));
    Write(sFolder, "credits-minor-0-kind-5.ot", Replace(sOld, "s|=Title\n", "u|=5\n"));
    return 0;
}
