// The check box, the slider, the multi-choice selector and the scrollable
// viewport, built from small description trees on a 1920 x 1080 desktop and
// driven frame by frame.
#include "Common/Input/qInputModule.h"
#include "Common/Ui/q2dElementClasses.h"
#include "Common/Ui/q2dLabelDesc.h"
#include "Common/Ui/qUi_testutil.h"

#include <limits>

namespace
{
// Made as the loader makes them, so that their owner can destroy them.
template <class T>
T* qElementClassesTestChild(qC2dElementDesc& a_roParent, char const* a_szName)
{
    T* const p = static_cast<T*>(qCTRegisterClass<T>::MetaClass()->CreateObject());
    p->m_sName = qCTString<char>(a_szName);
    // The link is made in both directions: the child points to its parent, and the parent's list
    // holds the child so that Attach can find it by name.
    p->m_pParent = &a_roParent;
    a_roParent.m_vpChildren.AddParam(p);
    return p;
}

// Matches the desktop size set by the fixture, so that fractions in the descriptions can be
// converted to pixels by hand.
qCIntRect const c_oClassesRoot(0, 0, 1920, 1080);

class qCElementClassesTest : public qCUiTest
{
public:
    qCElementClassesTest() { m_pDesktop->SetSize(1920, 1080, true); }
    void Build(qC2dElementDesc& a_roDesc)
    {
        // Windows are built first and laid out second. Tests read m_pElementClass after both
        // steps; it stays null when Attach refused the node.
        a_roDesc.Build(*m_pDesktop);
        a_roDesc.UpdateWindowsRectRec(c_oClassesRoot);
    }
    static qSTime Frame(float a_fDelta)
    {
        // A fresh time advanced once, so its delta is exactly the frame length asked for.
        qSTime t;
        t.Increment(a_fDelta);
        return t;
    }
    static qCInputKeyState& Key(qSInputKey::EType a_eKey)
    {
        // Gives write access to the input module's own key state, the one Update reads. A test
        // that strikes a key must release it, or the next Update would count it as held again.
        return const_cast<qCInputKeyState&>(qCInputModule::GetKeyState(a_eKey));
    }
};

// Counts callbacks. There is one method for each argument type because the calls are typed, but
// they share the counter, so a test uses a separate object for each thing it counts.
struct qSChoiceChanges
{
    unsigned int m_uCount = 0;
    void OnChange(qC2dMultiChoiceClass&) { ++m_uCount; }
    void OnCheck(qC2dCheckboxClass&) { ++m_uCount; }
    void OnSlide(qC2dSliderClass&) { ++m_uCount; }
    void OnElement(qC2dElementEvent&) { ++m_uCount; }
};
} // namespace

TEST_F(qCElementClassesTest, ACheckBoxShowsOneOfItsChildrenAndAClickOnTheShownOneSwapsThem)
{
    qC2dElementDesc oRoot;
    oRoot.m_uElementClassId = 127903782;
    qC2dElementDesc& rOn = *qElementClassesTestChild<qC2dElementDesc>(oRoot, "CHECKBOX_ON");
    qC2dElementDesc& rOff = *qElementClassesTestChild<qC2dElementDesc>(oRoot, "CHECKBOX_OFF");
    // A part of the "on" picture that has a call of its own keeps it, with its subtree.
    qC2dElementDesc& rOwn = *qElementClassesTestChild<qC2dElementDesc>(rOn, "OWN");
    qC2dElementDesc& rBelowOwn = *qElementClassesTestChild<qC2dElementDesc>(rOwn, "BELOW");
    qSChoiceChanges oOwn;
    // Set before the build, so the class finds the call in place when it wires the "on" picture.
    // The last argument is false here, and the part below gets no call from it.
    rOwn.SetCall(qCTCall1<qC2dElementEvent&, void>(&oOwn, &qSChoiceChanges::OnElement), qCTStr<char>(), false);
    Build(oRoot);
    ASSERT_NE(oRoot.m_pElementClass, nullptr);
    qC2dCheckboxClass& r = *static_cast<qC2dCheckboxClass*>(oRoot.m_pElementClass);
    qSChoiceChanges oChanges;
    // The class object exists only after the build, so the callback cannot be hooked up earlier.
    r.m_oOnChange = qCTCall1<qC2dCheckboxClass&>(&oChanges, &qSChoiceChanges::OnCheck);

    r.SetCurrentValue(true);
    EXPECT_TRUE(rOn.m_pWindow->IsVisible());
    EXPECT_FALSE(rOff.m_pWindow->IsVisible());
    EXPECT_TRUE(r.GetCurrentValue());
    EXPECT_EQ(oChanges.m_uCount, 0u);                      // no callback for the game's own value

    // One event serves all the clicks below, since the check box handlers ignore its contents.
    qC2dElementEvent oEvent(rOn);
    rOn.m_oCall(oEvent);                                   // the shown "on" picture: unchecks
    EXPECT_FALSE(r.GetCurrentValue());
    EXPECT_TRUE(rOff.m_pWindow->IsVisible());
    // The focus moves to the picture that replaced the pressed one, so it does not stay on a
    // hidden window.
    EXPECT_TRUE(rOff.m_pWindow->GetHasFocus());
    EXPECT_EQ(oChanges.m_uCount, 1u);
    rOff.m_oCall(oEvent);
    EXPECT_TRUE(r.GetCurrentValue());
    EXPECT_TRUE(rOn.m_pWindow->GetHasFocus());
    EXPECT_EQ(oChanges.m_uCount, 2u);

    // Only the game's counter moves; the box stays checked.
    rOwn.m_oCall(oEvent);
    EXPECT_EQ(oOwn.m_uCount, 1u);
    EXPECT_TRUE(r.GetCurrentValue()) << "the part's clicks do not reach the class";
    // Neither the class nor the part's own call was handed down to the element below it.
    EXPECT_FALSE(rBelowOwn.m_oCall);
    oRoot.Destroy(false);

    // Without its "off" child the box stays plain.
    qC2dElementDesc oPlain;
    oPlain.m_uElementClassId = 127903782;
    qC2dElementDesc& rPlainOn = *qElementClassesTestChild<qC2dElementDesc>(oPlain, "CHECKBOX_ON");
    Build(oPlain);
    EXPECT_EQ(oPlain.m_pElementClass, nullptr);
    // The "on" child was found, yet it has no call, because nothing is wired until both children
    // are known.
    EXPECT_FALSE(rPlainOn.m_oCall);
    oPlain.Destroy(false);
}

namespace
{
// A slider whose track starts at 0.2 and is 0.6 wide; where its optional
// buttons go is the case's.
struct qSSliderTree
{
    // Where a button goes: left out, directly below the root, or one level deeper inside "GROUP".
    enum EPlace
    {
        eNone,
        eDirect,
        eNested,
    };
    qSSliderTree(EPlace a_eLess, EPlace a_eMore, bool a_bCursorUnderTrack = true)
    {
        m_oRoot.m_uElementClassId = 127905543;
        m_pZone = qElementClassesTestChild<qC2dElementDesc>(m_oRoot, "SL_MOUSE_ZONE");
        m_pTrack = qElementClassesTestChild<qC2dElementDesc>(m_oRoot, "SL_CURSORBG");
        m_pTrack->m_oPos.m_fPosX = 0.2f;
        m_pTrack->m_fSizeX = 0.6f;
        // Placing the cursor beside the track builds the tree that Attach must refuse.
        m_pCursor = qElementClassesTestChild<qC2dElementDesc>(a_bCursorUnderTrack ? *m_pTrack : m_oRoot, "SL_CURSOR");
        qC2dElementDesc& rGroup = *qElementClassesTestChild<qC2dElementDesc>(m_oRoot, "GROUP");
        if (a_eLess != eNone)
            m_pLess = qElementClassesTestChild<qC2dElementDesc>(a_eLess == eDirect ? m_oRoot : rGroup, "SL_LESS");
        if (a_eMore != eNone)
            m_pMore = qElementClassesTestChild<qC2dElementDesc>(a_eMore == eDirect ? m_oRoot : rGroup, "SL_MORE");
    }
    ~qSSliderTree() { m_oRoot.Destroy(false); }
    qC2dSliderClass* Slider() const { return static_cast<qC2dSliderClass*>(m_oRoot.m_pElementClass); }
    // The horizontal position uses the same units as the track's position and width. The step
    // buttons ignore it, hence the default.
    void Click(qC2dElementDesc* a_pDesc, float a_fX = 0.0f)
    {
        qC2dElementEvent oEvent(*a_pDesc, qCVec2(a_fX, 0.5f));
        a_pDesc->m_oCall(oEvent);
    }

    qC2dElementDesc m_oRoot;
    qC2dElementDesc* m_pZone = nullptr;
    qC2dElementDesc* m_pTrack = nullptr;
    qC2dElementDesc* m_pCursor = nullptr;
    qC2dElementDesc* m_pLess = nullptr;
    qC2dElementDesc* m_pMore = nullptr;
};
} // namespace

TEST_F(qCElementClassesTest, ASliderFindsItsPartsWhereTheyMayBe)
{
    using E = qSSliderTree::EPlace;
    // The two nested cases differ on purpose: "SL_LESS" is searched at any depth, "SL_MORE" only
    // among the direct children. The last case has everything but a cursor inside the track.
    struct
    {
        char const* m_szWhat;
        E m_eLess, m_eMore;
        bool m_bCursorUnderTrack;
        bool m_bAttached, m_bLessBound, m_bMoreBound;
    } const aCases[] = {
        {"no less nor more", E::eNone, E::eNone, true, true, false, false},
        {"both direct", E::eDirect, E::eDirect, true, true, true, true},
        {"less nested", E::eNested, E::eNone, true, true, true, false},
        {"more nested", E::eNone, E::eNested, true, true, false, false},
        {"cursor beside the track", E::eNone, E::eNone, false, false, false, false},
    };
    for (auto const& c : aCases)
    {
        // Each case gets a tree of its own, destroyed at the end of the pass, so no wiring carries
        // over.
        qSSliderTree t(c.m_eLess, c.m_eMore, c.m_bCursorUnderTrack);
        Build(t.m_oRoot);
        EXPECT_EQ(t.Slider() != nullptr, c.m_bAttached) << c.m_szWhat;
        // The pointer is tested first because the button may not exist in this case.
        EXPECT_EQ(t.m_pLess && t.m_pLess->m_oCall, c.m_bLessBound) << c.m_szWhat;
        EXPECT_EQ(t.m_pMore && t.m_pMore->m_oCall, c.m_bMoreBound) << c.m_szWhat;
        if (c.m_bAttached)
        {
            EXPECT_FALSE(t.m_pZone->m_pWindow->HasFlag(qCUIWindow::c_uFlagNavigable)) << c.m_szWhat;
            EXPECT_TRUE(t.m_pZone->m_oCall) << c.m_szWhat;
        }
    }
}

TEST_F(qCElementClassesTest, ASliderTakesClicksOnItsTrackAndStepsWithinZeroToOne)
{
    qSSliderTree t(qSSliderTree::eDirect, qSSliderTree::eDirect);
    Build(t.m_oRoot);
    ASSERT_NE(t.Slider(), nullptr);
    qC2dSliderClass& r = *t.Slider();
    qSChoiceChanges oChanges;
    r.m_oOnChange = qCTCall1<qC2dSliderClass&>(&oChanges, &qSChoiceChanges::OnSlide);
    struct
    {
        float m_fClickX;
        // With the track from 0.2 to 0.8, the first two clicks fall outside and are clamped, 0.5
        // is the middle, and the last two hit the ends exactly.
        float m_fValue;
    } const aClicks[] = {{0.1f, 0.0f}, {0.9f, 1.0f}, {0.5f, 0.5f}, {0.2f, 0.0f}, {0.8f, 1.0f}};
    unsigned int uCalls = 0;
    for (auto const& c : aClicks)
    {
        t.Click(t.m_pZone, c.m_fClickX);
        EXPECT_FLOAT_EQ(r.GetCurrentValue(), c.m_fValue) << c.m_fClickX;
        EXPECT_FLOAT_EQ(t.m_pCursor->m_oPos.m_fPosX, c.m_fValue) << c.m_fClickX;
        // Every click on the track calls back, even the first one, which leaves the value at its
        // initial 0.
        EXPECT_EQ(oChanges.m_uCount, ++uCalls) << c.m_fClickX;
    }
    // Returns the value to 0 and takes the count afresh, since this click calls back as well.
    t.Click(t.m_pZone, 0.1f);
    uCalls = oChanges.m_uCount;
    t.Click(t.m_pLess);                                    // at 0: nothing
    EXPECT_EQ(r.GetCurrentValue(), 0.0f);
    EXPECT_EQ(oChanges.m_uCount, uCalls);
    // From 0.95 a step of 0.1 would give 1.05, so the click that follows shows the clamp to 1.
    r.SetCurrentValue(0.95f);
    EXPECT_EQ(oChanges.m_uCount, uCalls);
    t.Click(t.m_pMore);
    EXPECT_EQ(r.GetCurrentValue(), 1.0f);
    EXPECT_EQ(oChanges.m_uCount, uCalls + 1);
    t.Click(t.m_pLess);
    EXPECT_FLOAT_EQ(r.GetCurrentValue(), 0.9f);
    r.SetCurrentValue(1.5f);                               // stored as given
    EXPECT_EQ(r.GetCurrentValue(), 1.5f);
    EXPECT_EQ(t.m_pCursor->m_oPos.m_fPosX, 1.5f);
    t.Click(t.m_pMore);                                    // not below 1: nothing
    EXPECT_EQ(r.GetCurrentValue(), 1.5f);
    // Of the last clicks only the one up to 1 and the one down to 0.9 called back; setting values
    // directly and pressing "more" at 1.5 did not.
    EXPECT_EQ(oChanges.m_uCount, uCalls + 2);
}

TEST_F(qCElementClassesTest, AClickOnATrackOfNoSizeSetsAnEndOrNothing)
{
    qSSliderTree t(qSSliderTree::eNone, qSSliderTree::eNone);
    t.m_pTrack->m_oPos.m_fPosX = 0.3f;
    t.m_pTrack->m_fSizeX = 0.0f;
    Build(t.m_oRoot);
    ASSERT_NE(t.Slider(), nullptr);
    qC2dSliderClass& r = *t.Slider();
    qSChoiceChanges oChanges;
    r.m_oOnChange = qCTCall1<qC2dSliderClass&>(&oChanges, &qSChoiceChanges::OnSlide);
    r.SetCurrentValue(0.5f);
    t.Click(t.m_pZone, 0.3f);                              // 0 / 0: no value
    EXPECT_EQ(r.GetCurrentValue(), 0.5f);
    EXPECT_EQ(oChanges.m_uCount, 0u);
    // Left of the track, -0.1 / 0 is minus infinity, which clamps to 0; the click at 0.4 gives
    // plus infinity and so 1.
    t.Click(t.m_pZone, 0.2f);
    EXPECT_EQ(r.GetCurrentValue(), 0.0f);
    t.Click(t.m_pZone, 0.4f);
    EXPECT_EQ(r.GetCurrentValue(), 1.0f);
    // A track position that is not a number spoils the whole quotient, so the click is dropped and
    // the value stays at 1.
    t.m_pTrack->m_oPos.m_fPosX = std::numeric_limits<float>::quiet_NaN();
    t.Click(t.m_pZone, 0.4f);
    EXPECT_EQ(r.GetCurrentValue(), 1.0f);
    // Only the two clicks that gave an end were counted.
    EXPECT_EQ(oChanges.m_uCount, 2u);
}

TEST_F(qCElementClassesTest, ChoicesWrapBothWaysAndShowInTheLabel)
{
    qC2dElementDesc oRoot;
    oRoot.m_uElementClassId = 127906164;
    qElementClassesTestChild<qC2dElementDesc>(oRoot, "ENUM_PREV");
    qElementClassesTestChild<qC2dElementDesc>(oRoot, "ENUM_NEXT");
    // A real label with a text of its own, which ClearAllChoices must bring back at the end.
    qElementClassesTestChild<qC2dLabelDesc>(oRoot, "VALUE")->m_sText = "Pick"_qs;
    Build(oRoot);
    ASSERT_NE(oRoot.m_pElementClass, nullptr);
    qC2dMultiChoiceClass& r = *static_cast<qC2dMultiChoiceClass*>(oRoot.m_pElementClass);
    qCUIWindow& rValue = *oRoot.FindChild("VALUE"_qs)->m_pWindow;
    qSChoiceChanges oChanges;
    r.m_oOnChange = qCTCall1<qC2dMultiChoiceClass&>(&oChanges, &qSChoiceChanges::OnChange);
    qC2dElementEvent oEvent(oRoot);
    qC2dElementDesc& rNext = *oRoot.FindChild("ENUM_NEXT"_qs);
    qC2dElementDesc& rPrev = *oRoot.FindChild("ENUM_PREV"_qs);

    // The list is still empty here. The same click is repeated after three choices were added,
    // because adding does not select one and the arrow must stay inert.
    rNext.m_oCall(oEvent);                                 // no choice yet: inert
    EXPECT_EQ(r.m_uCurrent, qC2dMultiChoiceClass::c_uNone);
    EXPECT_EQ(r.AddChoice("Low"_qs, 10), 0u);
    r.AddChoice("Mid"_qs, 20);
    r.AddChoice("High"_qs, 30);
    rNext.m_oCall(oEvent);
    EXPECT_EQ(oChanges.m_uCount, 0u);
    r.SetCurrentChoiceIndex(2);
    EXPECT_EQ(rValue.m_sTitle, "High"_qs);
    EXPECT_EQ(oChanges.m_uCount, 0u);                      // no callback for the game's own choice
    // Index 2 is the last of three, so next gives 0; previous from 0 then gives 2 again. Each of
    // the two clicks calls back once.
    rNext.m_oCall(oEvent);                                 // the last wraps to the first
    EXPECT_EQ(r.m_uCurrent, 0u);
    EXPECT_EQ(rValue.m_sTitle, "Low"_qs);
    rPrev.m_oCall(oEvent);                                 // the first wraps to the last
    EXPECT_EQ(r.GetCurrentChoiceText(), "High"_qs);
    EXPECT_EQ(oChanges.m_uCount, 2u);

    // Index 2 is the current choice, so its new text appears at once, while the change to index 0
    // below leaves the title alone.
    r.ChangeChoiceText(2, "Top"_qs);
    EXPECT_EQ(rValue.m_sTitle, "Top"_qs);
    r.ChangeChoiceText(0, "Bottom"_qs);
    EXPECT_EQ(rValue.m_sTitle, "Top"_qs);
    EXPECT_EQ(r.FindChoiceIndexFromText("Bottom"_qs), 0u);
    // The comparison is case-sensitive.
    EXPECT_EQ(r.FindChoiceIndexFromText("bottom"_qs), qC2dMultiChoiceClass::c_uNone);
    // Past the choices: ignored.
    r.SetCurrentChoiceIndex(3);
    // Index 3 above is the first one past the list and 7 lies well beyond it; both leave the
    // index, the title and the length as they were.
    r.ChangeChoiceText(7, "Nowhere"_qs);
    EXPECT_EQ(r.m_uCurrent, 2u);
    EXPECT_EQ(rValue.m_sTitle, "Top"_qs);
    EXPECT_EQ(r.m_vsChoices.GetLength(), 3u);

    r.ClearAllChoices();
    EXPECT_EQ(r.m_uCurrent, qC2dMultiChoiceClass::c_uNone);
    // Without a choice the title falls back to the label's own text.
    EXPECT_EQ(rValue.m_sTitle, "Pick"_qs);
    EXPECT_EQ(r.GetCurrentChoiceText().GetLength(), 0u);
    oRoot.Destroy(false);
}

TEST_F(qCElementClassesTest, AMultiChoiceWithoutItsNextArrowDoesNotAttach)
{
    qC2dElementDesc oRoot;
    oRoot.m_uElementClassId = 127906164;
    qElementClassesTestChild<qC2dElementDesc>(oRoot, "ENUM_PREV");
    qElementClassesTestChild<qC2dLabelDesc>(oRoot, "VALUE");
    Build(oRoot);
    // The value label and one arrow are not enough: all three children are required.
    EXPECT_EQ(oRoot.m_pElementClass, nullptr);
    oRoot.Destroy(false);
}

// A 400-pixel viewport over 1000 pixels of content: a range of 600.
class qCScrollableTest : public qCElementClassesTest
{
public:
    qCScrollableTest()
    {
        m_oRoot.m_uElementClassId = 140135971;
        m_oRoot.m_bSizeAbsolute = true;
        m_oRoot.m_fSizeX = 0.5f;
        // The height is a fraction of the desktop: 400 / 1080 of 1080 pixels.
        m_oRoot.m_fSizeY = 400.0f / 1080.0f;
        m_pContent = qElementClassesTestChild<qC2dElementDesc>(m_oRoot, "CONTENT");
        // Relative to the viewport: 2.5 times 400 gives the 1000 pixels of content.
        m_pContent->m_fSizeY = 2.5f;
        for (char const* sz : {"IF_SCROLL", "UP", "DOWN"})
            qElementClassesTestChild<qC2dElementDesc>(m_oRoot, sz);
    }
    // Runs before the base fixture is taken down, so the tree is destroyed while the desktop still
    // exists.
    ~qCScrollableTest() override { m_oRoot.Destroy(false); }
    // Valid only after a build in which Attach succeeded, as the pointer is not checked.
    qC2dScrollableClass& Class() { return *static_cast<qC2dScrollableClass*>(m_oRoot.m_pElementClass); }
    bool Visible(char const* a_szName) { return m_oRoot.FindChild(qCTStr<char>(a_szName))->m_pWindow->IsVisible(); }

    qC2dElementDesc m_oRoot;
    qC2dElementDesc* m_pContent;
};

TEST_F(qCScrollableTest, TheWheelStepsAThirdOfTheRangeAndTheDisplaySmoothsToIt)
{
    Build(m_oRoot);
    ASSERT_NE(m_oRoot.m_pElementClass, nullptr);
    qC2dScrollableClass& r = Class();
    EXPECT_TRUE(m_oRoot.m_pWindow->HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_EQ(r.m_fMax, 600.0f);
    EXPECT_FALSE(Visible("UP"));                           // at the top
    EXPECT_TRUE(Visible("DOWN"));
    EXPECT_TRUE(Visible("IF_SCROLL"));
    EXPECT_EQ(r.m_pUp->m_fFadeDuration, 0.5f);

    // The wheel is held for exactly one update, which makes a single step of 0.3 * 600 = 180.
    Key(qSInputKey::KEY_MouseWheelDown).Strike(0.0f);
    r.Update(Frame(0.1f));
    Key(qSInputKey::KEY_MouseWheelDown).Release();
    EXPECT_FLOAT_EQ(r.m_fTarget, 180.0f);
    EXPECT_FLOAT_EQ(r.m_fDisplayed, 90.0f);                // half the way at dt 0.1
    // The content moves up by the displayed offset, not by the target.
    EXPECT_EQ(r.m_pContent->GetPos().m_iY, -90);
    EXPECT_EQ(r.m_pContent->m_LastRect.m_i2TopLeft.m_iY, -90);
    EXPECT_TRUE(Visible("UP"));
    // At 0.1 s each frame halves the remaining way. After 177.1875 the next value would be about
    // 178.59, less than 2 pixels from 180, so it becomes 180.
    for (float fExpected : {135.0f, 157.5f, 168.75f, 174.375f, 177.1875f, 180.0f})   // 178.59 snaps
    {
        r.Update(Frame(0.1f));
        EXPECT_FLOAT_EQ(r.m_fDisplayed, fExpected);
    }

    // Two frames of one arrow step each: 750 px/s.
    r.m_iArrowSteps = 1;
    r.Update(Frame(0.02f));
    // One step for 0.02 s at 750 pixels a second adds 15 to the target of 180.
    EXPECT_FLOAT_EQ(r.m_fTarget, 195.0f);

    r.SetCurrentScroll(1e9f, false);
    EXPECT_EQ(r.m_fDisplayed, 600.0f);
    // SetCurrentScroll does not touch the arrows; they change in the update that follows.
    r.Update(Frame(0.1f));
    EXPECT_FALSE(Visible("DOWN"));                         // at the full range
    // The smooth form moves only the target, clamped to 0 here, and leaves the displayed offset
    // for later updates to ease.
    r.SetCurrentScroll(-5.0f, true);
    EXPECT_EQ(r.m_fTarget, 0.0f);
    EXPECT_EQ(r.m_fDisplayed, 600.0f);

    // A relayout returns to the top.
    r.SetCurrentScroll(300.0f, false);
    // Laying out again reaches OnWindowReplaced, which drops both offsets although 300 would still
    // fit the range.
    m_oRoot.UpdateWindowsRectRec(c_oClassesRoot);
    EXPECT_EQ(r.m_fTarget, 0.0f);
    EXPECT_EQ(r.m_fDisplayed, 0.0f);
}

TEST_F(qCScrollableTest, ArrowsStepWhileHeldAndShortContentIgnoresInput)
{
    Build(m_oRoot);
    qC2dScrollableClass& r = Class();
    // The handlers read only the button state, so the event made for the down arrow can be sent to
    // the up arrow too.
    qCUIEvent oHeld(*r.m_pDown), oFree(*r.m_pDown);
    oHeld.m_MouseBtnStatus.m_Left.m_bDown = true;
    r.m_pDown->m_OnMouseEvent(oHeld);
    r.m_pDown->m_OnMouseEvent(oHeld);
    r.m_pDown->m_OnMouseEvent(oFree);
    r.m_pUp->m_OnMouseEvent(oHeld);
    // Two held events down, one without the button and one held event up: 1 + 1 + 0 - 1 = 1.
    EXPECT_EQ(r.m_iArrowSteps, 1);

    m_pContent->m_fSizeY = 0.5f;                           // 200 in 400
    // The new height counts only after a layout, which makes the class measure its range again:
    // 200 - 400 is negative, so 0.
    m_oRoot.UpdateWindowsRectRec(c_oClassesRoot);
    EXPECT_EQ(r.m_fMax, 0.0f);
    Key(qSInputKey::KEY_MouseWheelDown).Strike(0.0f);
    // With no range the wheel is not even read, but the visibilities are still updated, so all
    // three helpers stay hidden.
    r.Update(Frame(0.1f));
    Key(qSInputKey::KEY_MouseWheelDown).Release();
    EXPECT_EQ(r.m_fTarget, 0.0f);
    for (char const* sz : {"IF_SCROLL", "UP", "DOWN"})
        EXPECT_FALSE(Visible(sz)) << sz;
}

TEST_F(qCElementClassesTest, AScrollableWithoutItsArrowsDoesNotAttach)
{
    qC2dElementDesc oRoot;
    oRoot.m_uElementClassId = 140135971;
    qElementClassesTestChild<qC2dElementDesc>(oRoot, "CONTENT");
    // "DOWN" is the required child left out here; "IF_SCROLL" is absent too but is optional.
    qElementClassesTestChild<qC2dElementDesc>(oRoot, "UP");
    Build(oRoot);
    EXPECT_EQ(oRoot.m_pElementClass, nullptr);
    // The clip flag is set only after all the checks, so a refused viewport keeps its plain
    // behaviour.
    EXPECT_FALSE(oRoot.m_pWindow->HasFlag(qCUIWindow::c_uFlagClip));
    oRoot.Destroy(false);
}

// A class's calls go with it: a rebuilt box takes the clicks itself, whether
// the first build was destroyed or given away as an instance.
TEST_F(qCElementClassesTest, ARebuiltCheckBoxTakesItsOwnClicks)
{
    // The first pass destroys the built tree, the second builds an instance and deletes its
    // window. Both must leave the descriptions ready for another build.
    for (bool bInstance : {false, true})
    {
        qC2dElementDesc oRoot;
        oRoot.m_uElementClassId = 127903782;
        qC2dElementDesc& rOn = *qElementClassesTestChild<qC2dElementDesc>(oRoot, "CHECKBOX_ON");
        // Has no call of its own, so it receives the class's call from the "on" picture, unlike
        // "GAME" below.
        qC2dElementDesc& rBelow = *qElementClassesTestChild<qC2dElementDesc>(rOn, "BELOW");
        qElementClassesTestChild<qC2dElementDesc>(oRoot, "CHECKBOX_OFF");
        qSChoiceChanges oGame;
        qC2dElementDesc& rGame = *qElementClassesTestChild<qC2dElementDesc>(rOn, "GAME");
        rGame.SetCall(qCTCall1<qC2dElementEvent&, void>(&oGame, &qSChoiceChanges::OnElement), qCTStr<char>(), false);
        if (bInstance)
            oRoot.BuildInstance(*m_pDesktop, c_oClassesRoot)->DestroyAndDelete();
        else
        {
            Build(oRoot);
            oRoot.Destroy(false);
        }
        // The calls bound to the first class object must be gone by now, or a later click would
        // reach an object that no longer exists.
        EXPECT_FALSE(rOn.m_oCall) << bInstance;
        EXPECT_FALSE(rBelow.m_oCall) << bInstance;
        EXPECT_TRUE(rGame.m_oCall) << "the game's own call stays";

        // Builds the same descriptions a second time, with a new class object that has to wire the
        // children again.
        Build(oRoot);
        ASSERT_NE(oRoot.m_pElementClass, nullptr);
        qC2dCheckboxClass& r = *static_cast<qC2dCheckboxClass*>(oRoot.m_pElementClass);
        qSChoiceChanges oChanges;
        r.m_oOnChange = qCTCall1<qC2dCheckboxClass&>(&oChanges, &qSChoiceChanges::OnCheck);
        r.SetCurrentValue(true);
        qC2dElementEvent oEvent(rBelow);
        rBelow.m_oCall(oEvent);
        // The click goes to the part below the picture and arrives exactly once, at the new
        // object.
        EXPECT_EQ(oChanges.m_uCount, 1u) << bInstance;
        EXPECT_FALSE(r.GetCurrentValue()) << bInstance;
        oRoot.Destroy(false);
    }
}
