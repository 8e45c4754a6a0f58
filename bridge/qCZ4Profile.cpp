// The profile's tie to the game and its save object.
#include "bridge/qCZ4Profile.h"

#include "Common/Reflection/qMetaClass.h"

qIMPLEMENT_CLASS(qCZ4Profile);

void qCZ4Profile::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Profile"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 8));
}

qCZ4Profile::~qCZ4Profile()
{
    Terminate();
}

void qCZ4Profile::Initialize(qCZ4Game& a_roGame)
{
    if (m_pGame)
        return;
    m_pGame = &a_roGame;
    m_oSaveHelper.Initialize(this, c_sProfileFileName, ""_qs);
}

void qCZ4Profile::Terminate()
{
    if (!m_pGame)
        return;
    m_oSaveHelper.Terminate();
    m_pGame = nullptr;
}
