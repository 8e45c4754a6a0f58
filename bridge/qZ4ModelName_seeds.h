// The model-name fuzz target, its seed writer and its tests share these
// names (the first bytes of each are a bone-name record too); standard
// library only, so that the seed writer builds alone.
#pragma once

#include <string>
#include <vector>

// The entries of the test "KModels", in search order.
inline std::vector<char const*> qZ4ModelNameEntries()
{
    return {"decor/rock_01.fbx", "Decor/Tree.fbx", "a.fbx", "Props/ete.fbx", "Personnages/Heros/Corlan/Her_Corlan01.fbx"};
}

// The entries of the test "KAudio".
inline std::vector<char const*> qZ4AudioPathEntries()
{
    return {"Sounds/Step.wav", "Voix/EN/0007.wav", "step.wav"};
}

// Empty, one byte, 300 bytes, bytes from 0x80, "datazorb" ending at every
// offset from the end, all backslashes, and names that find each entry.
inline std::vector<std::string> qZ4ModelNameSeeds()
{
    std::vector<std::string> v = {"", "a", "\\", std::string(300, 'x'), std::string(300, '\\'),
                                  "X:\\Work\\datazorb\\Decor\\Rock_01.KIF", "D:\\Export\\Decor\\Tree.lod0.KIF",
                                  "Props\\\xE9t\xE8.kif", "Personnages/Heros/Corlan/Her_Corlan01.KIF", std::string(1, '\0'),
                                  std::string("a\0.fbx", 6)};
    std::string sHigh;
    for (unsigned int u = 0x80; u <= 0xFF; ++u)
        sHigh += static_cast<char>(u);
    v.push_back(sHigh);
    std::string const sWord = "datazorb";
    for (unsigned int u = 0; u <= 10; ++u)
        v.push_back("x:\\" + sWord + std::string("\\decor\\rock_01.kif").substr(0, u));
    v.push_back(sWord + sWord);
    // Bone-name records: names of the skeleton below, and records filled to
    // their 34 bytes with no terminator.
    for (char const* sz : {"Spine", "Bip01:Spine", "Bip01:", ":", "L"})
        v.push_back(sz);
    v.push_back("Bip01:" + std::string(28, 'A'));
    v.push_back(std::string(34, ':'));
    return v;
}

// Audio paths for the audio look-up the same target runs: found through
// the last folder, through the file name alone, and not at all.
inline std::vector<std::string> qZ4AudioPathSeeds()
{
    return {"D:\\Data\\SOUNDS\\STEP.WAV", "Voix/EN/0007.wav", "Other/Step.wav", "/Step.wav", "Voix\\EN\\"};
}

// Editor folder names around "Sector", for the sector parse the same target runs.
inline std::vector<std::string> qZ4SectorFolderSeeds()
{
    return {"Sector12b", "Sector 3", "SectorA", "Sector", "Sector-1", "Sector99999999999", "Sector16", "MySector3",
            "Sector0"};
}

// The skeleton the bone-name records are matched with.
// The last bone starts with the first 33 bytes of the full record seed only.
inline std::vector<std::string> qZ4BoneNameSkeleton()
{
    return {"Bip01:", "Bip01:Spine1", "Bip01", "Rig:Hand:L", "Bip01:" + std::string(27, 'A') + "C"};
}
