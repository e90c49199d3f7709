// Resource names of the popup blocker in Quorvane.dll.
#pragma once

// The built-in "popup blocked" sound: resource type "WAVE", name "PUBSOUND"; resource names
// match without regard to case, so PlaySound finds it as "PubSound".
#define QV_POPUP_SOUND_NAME "PubSound"
