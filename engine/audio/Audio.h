#pragma once
// The audio module in one include: clips (synthesised assets), sources (components) and
// the system that mixes them through OpenAL Soft.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
