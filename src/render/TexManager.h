// Named textures. For now only the weather tint's entry point, which the
// main loop calls every frame; with no textures there is nothing to tint.
#pragma once

class TexManager {
public:
    static void ApplyWeatherTint(int tint);
};
