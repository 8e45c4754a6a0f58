// The sample particle material of the archive "samples": the material the
// default sphere billboard setup names, written as cooked data into a scanned
// resource tree. The art cook ships it and tests write it through this one
// function, so the two never drift apart. Tools and tests only.
#pragma once

inline char const* const c_szParticleSampleMaterial = "Materials/default_particle.mat.ot";
inline char const* const c_szParticleSampleTexture = "Textures/default_particle.png";

// The cooked texture "Textures/default_particle.png" (4 x 4 white) and the
// material "Materials/default_particle.mat.ot": additive, two-sided,
// vertex-coloured, shader "shaders"/"Particle.px.ot", the texture on
// "u_texture". Entries missing from "samples" are added. False when the
// archive is missing or either file cannot be written.
bool qWriteParticleSample();
