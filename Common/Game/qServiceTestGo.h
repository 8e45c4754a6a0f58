// Developer test objects for engine services, placed in a level: the audio
// listener test sets the 3D listener at game start; the localization test
// holds a localized sentence; the reader test holds a reader of a float.
#pragma once

#include "Common/Engine/qGoReader.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Localization/qLocalSentence.h"

class qCAudioListenerTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCAudioListenerTestGo, qCPosRotGo, 951)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Once, from the initial transform: forward is the rotation's Z axis, up the world's Y.
    void GameStart() override;
};

// Reflected with qCGameObject as its super class; the position and rotation
// are not stored.
class qCLocalTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCLocalTestGo, qCGameObject, 85395921)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // The object part, the sentence; minor 0 has one more bool, dropped.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;

    qCLocalSentence m_oSentence;
};

class qCGoReaderTestGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCGoReaderTestGo, qIImmaterialGo, 9955)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCGoReaderTestGo();
    qCGoReaderTestGo(qCGoReaderTestGo const&) = delete;
    qCGoReaderTestGo& operator=(qCGoReaderTestGo const&) = delete;
    ~qCGoReaderTestGo() override;
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;     // the object part, then the reader

    qCGoReader m_oReader;
};
