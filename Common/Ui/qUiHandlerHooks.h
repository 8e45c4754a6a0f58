// The registration points of the property UI handlers, one init/term hook
// per family of reflected values. Each holds its place in the start-up and
// shut-down order; none registers or releases anything yet.
#pragma once

// qBasisUiHandlers.cpp: game-object references, game-object states and render-settings groups.
void _qGamePtrUiHandler(bool a_bInit);
void _qGoStateUiHandler(bool a_bInit);
void _qIRsSettingsGroupUiHandler(bool a_bInit);
// qCVariantValuesUiHandler.cpp: variants.
void _qCreateVariantUiHandlers(bool a_bInit);
// qKernelUiHandlers.cpp: unique ids and the kernel's own values.
void _qCreateUniqueIdFieldsUiHandlers(bool a_bInit);
void _qCreateKernelUiHandlers(bool a_bInit);
// qResourceUiHandlers.cpp: localized sentences.
void _qLocalSentenceUiHandlers(bool a_bInit);
// qRootClassDefaultUiHandlers.cpp: the root classes' defaults.
void _qCreateRootClassDefaultUiHandlers(bool a_bInit);
// qIValuesUiHandler.cpp: the values clipboard.
void _qClearValuesUiReflectionClipboard(bool a_bInit);
// qRenderUiHandlers.cpp: render values, visual-effect and particle settings.
void _qRenderUiHandlers(bool a_bInit);
void _qVisualEffectParticleUiHandler(bool a_bInit);
void _qParticleSettingUiHandler(bool a_bInit);
// qCCollectionValuesUiHandler.cpp: collections.
void _qCreateCollectionUiHandlers(bool a_bInit);
// qMathUiHandlers.cpp: maths types, event tracks and 3D lines.
void _qCreateMathSpecificAccessUiHandlers(bool a_bInit);
void _qCreateMathAdditionnalAccessUiHandlers(bool a_bInit);
void _qCreateEventTrackUiHandlers(bool a_bInit);
void _qCreateLine3dUiHandlers(bool a_bInit);
// qExternalValuesUiHandlers.cpp: external values.
void _qExternalValuesUiHandlers(bool a_bInit);

