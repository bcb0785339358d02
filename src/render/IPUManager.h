// The image decoder's job queue. No image or movie is decoded yet: there is
// never a job to wait for.
#pragma once

class IPUManager {
public:
    static void Initialise();
    // Drops every queued job and resets the decoder.
    static void Reset();
    // Waits until the queued decoder jobs have finished.
    static void Synchronise();
};
