// Writes the seed corpus of the resource-path fuzz target: file paths, cache
// texts and cooked names, each with the edge cases the readers must refuse;
// commit the folder. Minimized crash inputs are added to it by hand.
//   qResourcePath_seeds <corpus folder>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Each seed is one file whose first byte picks the reader in the fuzz target, which takes that
// byte modulo 3: 0 for file paths, 1 for cache texts, 2 for cooked names. main holds the three
// lists and _qWrite puts the mode byte in front of each text. The folder must exist already, as
// fopen does not create it.
bool _qWrite(std::string const& a_sFolder, std::string const& a_sName, char a_cMode, std::string const& a_sText)
{
    std::string const sPath = a_sFolder + "/" + a_sName;
    FILE* const pFile = std::fopen(sPath.c_str(), "wb");
    if (!pFile)
        return false;
    std::string const sBytes = std::string(1, a_cMode) + a_sText;
    bool const bOk = std::fwrite(sBytes.data(), 1, sBytes.size(), pFile) == sBytes.size();
    // fclose comes first so that the file is closed even after a short write; an error on closing
    // counts as failure too.
    return std::fclose(pFile) == 0 && bOk;
}
} // namespace

int main(int a_iArgc, char** a_pszArgv)
{
    if (a_iArgc != 2)
    {
        std::fprintf(stderr, "usage: qResourcePath_seeds <corpus folder>\n");
        return 2;
    }
    std::string const sFolder = a_pszArgv[1];
    // The length 14 keeps the NUL inside "Levels/a\0b.tga"; without it the string would end at
    // "Levels/a".
    std::vector<std::string> const vPaths = {
        "@Common/Textures/A.tga", "/fuzz/root/Levels/Menus/Main.level.ot", "Game/CommonResources/Fonts/a.fnt",
        "Textures", "Levels/../x", "../Levels/x", "C:/elsewhere/a.tga", "/etc/passwd", "Levels\\a.tga",
        std::string("Levels/a\0b.tga", 14), "Levels/a..b.tga", "@/x", "/fuzz/root/", "CommonResources"};
    std::string const sLong(1100, 'a');
    std::vector<std::string> const vCaches = {
        "Levels\r\nMenus\\Main.level.ot\r\nLevels/Menus!Main.level.ot.[RSCTYPE].gen\r\n",
        "Common\nTextures/A.tga\n@Common/Textures/A.tga.[RSCTYPE].gen\nCommon\nTextures/A.tga\nCommon/dup.gen\n",
        "Levels\n" + sLong + "\nLevels/long.gen\nLevels\nok.tga\nLevels/ok.gen\n",
        "\nx.tga\nLevels/x.gen\n",
        "Levels\nabs.tga\n/etc/passwd\nLevels\nclimb.tga\nLevels/../../etc/passwd\n",
        "Levels\n../../x.tga\nLevels/x.gen\nL/M\nx\nL/x\n",
        "Levels\npartial.tga\n"};
    // The first name reads back as "Menus/Sub/Main.tga": ".gen" and ".Texture" go, and '!' becomes
    // '/'.
    std::vector<std::string> const vCooked = {"Menus/Sub!Main.tga.Texture.gen", "Top.tga.Texture.gen", "Dir/a,b.tga.Texture.gen",
                                              "Dir/!..!..!x.Texture.gen", "plain.bin", ".gen", "dir.x/file.gen"};
    bool bOk = true;
    // The &= does not cut the loop short, so one failed file still lets the others be written.
    for (size_t u = 0; u < vPaths.size(); ++u)
        bOk &= _qWrite(sFolder, "path" + std::to_string(u), 0, vPaths[u]);
    for (size_t u = 0; u < vCaches.size(); ++u)
        bOk &= _qWrite(sFolder, "cache" + std::to_string(u), 1, vCaches[u]);
    for (size_t u = 0; u < vCooked.size(); ++u)
        bOk &= _qWrite(sFolder, "cooked" + std::to_string(u), 2, vCooked[u]);
    return bOk ? 0 : 1;
}
