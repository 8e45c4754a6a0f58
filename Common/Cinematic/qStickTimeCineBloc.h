// Two blocs that act on the play and the world around it: the stick-time
// bloc holds its cinematic's player at the frame that reaches it until any
// named event reaches the cinematic; the level-load bloc keeps a streamed
// level in the scene as a master level while it is active.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Engine/qGameLevel.h"

class qCStreamedGameLevel;

class qCStickTimeBloc : public qIInstantCineBloc
{
    qDECLARE_CLASS(qCStickTimeBloc, qICineBloc, 20521187)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;       // the bloc, then the event name
    void BuildShortName(qCTString<char>& a_rsOut) const override { a_rsOut = m_sUnstickEventName; }
    void OnEvent(qCGameNamedEvent const& a_roEvent) override;   // any name releases it
    void LoadData() override;
    void Entering(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;

    bool IsStuckByThisBloc() const { return m_bStuckByThisBloc; }
    bool IsEventReceived() const { return m_bEventReceived; }

    qCTString<char> m_sUnstickEventName;                         // a label only

private:
    bool m_bStuckByThisBloc = false;
    bool m_bEventReceived = false;                               // since the last exit or load
};

class qCLevelLoadBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCLevelLoadBloc, qIDurationCineBloc, 20521965)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCLevelLoadBloc() : qIDurationCineBloc(1.0f) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;       // the duration bloc, then the stream
    void Entering(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;

    qCTResourceRef<qCGameStream> m_rrStream;
    qCStreamedGameLevel* m_pStreamedLevel = nullptr;             // the streamer's entry while active
    bool m_bLogEnable = false;                                   // not stored, no effect
};
