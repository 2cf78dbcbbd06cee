// Owns a precompiled header that the libraries reuse; it has no code of its own.
