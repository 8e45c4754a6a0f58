// Image processors: reflected, stateless steps a texture-cooking pipeline
// applies to a source image and to each of its mips (limit the width, make a
// square power of two, move alpha into a second picture, make opaque, drop
// partial transparency). Each reads its settings from the configuration set
// handed to it; none keeps state between calls.
#pragma once

#include "Common/Kernel/qConfigFile.h"
#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/qImage.h"

struct qSImageProcessorParams
{
    qCTString<char> m_sName;                 // the configuration section of the image being cooked
    qCConfigFileSet const* m_pConfigFileSet = nullptr;
};

struct qSImageProcessorOutput
{
    static constexpr unsigned int c_uAlphaSplit = 1;   // the alpha went into a second picture below
    unsigned int m_uFlags = 0;
};

class qIImageProcessor
{
    qDECLARE_VIRTUAL_CLASS(qIImageProcessor, qCNullClass, 217720019)
    virtual unsigned int GetClassId() const { return c_uClassId; }

    virtual ~qIImageProcessor() = default;
    virtual void ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                                  qSImageProcessorOutput& a_roOutput) = 0;
    virtual void ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int a_uLevel,
                            qSImageProcessorParams const& a_roParams) = 0;

protected:
    qIImageProcessor() = default;
    qIImageProcessor(qIImageProcessor const&) = default;
};

// Does nothing.
class qCLogImageProcessor : public qIImageProcessor
{
    qDECLARE_CLASS(qCLogImageProcessor, qIImageProcessor, 217720495)
    unsigned int GetClassId() const override { return c_uClassId; }
    void ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                          qSImageProcessorOutput& a_roOutput) override;
    void ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int a_uLevel,
                    qSImageProcessorParams const& a_roParams) override;
};

// The width limited to "MaxWidth" of the params' section.
class qCMaxSizeImageProcessor : public qIImageProcessor
{
    qDECLARE_CLASS(qCMaxSizeImageProcessor, qIImageProcessor, 219441740)
    unsigned int GetClassId() const override { return c_uClassId; }
    void ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                          qSImageProcessorOutput& a_roOutput) override;
    void ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int a_uLevel,
                    qSImageProcessorParams const& a_roParams) override;
};

// Every alpha 255.
class qCOpacifyImageProcessor : public qIImageProcessor
{
    qDECLARE_CLASS(qCOpacifyImageProcessor, qIImageProcessor, 219450744)
    unsigned int GetClassId() const override { return c_uClassId; }
    void ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                          qSImageProcessorOutput& a_roOutput) override;
    void ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int a_uLevel,
                    qSImageProcessorParams const& a_roParams) override;
};

// A bilinear stretch to a square power of two.
class qCStretchSqPow2ImageProcessor : public qIImageProcessor
{
    qDECLARE_CLASS(qCStretchSqPow2ImageProcessor, qIImageProcessor, 219450745)
    unsigned int GetClassId() const override { return c_uClassId; }
    void ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                          qSImageProcessorOutput& a_roOutput) override;
    void ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int a_uLevel,
                    qSImageProcessorParams const& a_roParams) override;
};

// The image in the corner of a square power of two.
class qCBlitSqPow2ImageProcessor : public qIImageProcessor
{
    qDECLARE_CLASS(qCBlitSqPow2ImageProcessor, qIImageProcessor, 219450746)
    unsigned int GetClassId() const override { return c_uClassId; }
    void ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                          qSImageProcessorOutput& a_roOutput) override;
    void ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int a_uLevel,
                    qSImageProcessorParams const& a_roParams) override;
};

// The alpha as grey below the colours.
class qCSplitAlphaChannelYImageProcessor : public qIImageProcessor
{
    qDECLARE_CLASS(qCSplitAlphaChannelYImageProcessor, qIImageProcessor, 232907103)
    unsigned int GetClassId() const override { return c_uClassId; }
    void ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                          qSImageProcessorOutput& a_roOutput) override;
    void ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int a_uLevel,
                    qSImageProcessorParams const& a_roParams) override;
};

// Partly transparent pixels become opaque black.
class qCFillTransparentAlphaImageProcessor : public qIImageProcessor
{
    qDECLARE_CLASS(qCFillTransparentAlphaImageProcessor, qIImageProcessor, 269343522)
    unsigned int GetClassId() const override { return c_uClassId; }
    void ProcessFullImage(qCImage& a_roImage, qSImageProcessorParams const& a_roParams,
                          qSImageProcessorOutput& a_roOutput) override;
    void ProcessMip(qCImage const& a_roFull, qCImage& a_roMip, unsigned int a_uLevel,
                    qSImageProcessorParams const& a_roParams) override;
};
