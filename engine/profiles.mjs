// The processor profiles: speed as a fixed instruction rate on the virtual clock,
// and memory. v86 has one processor identity; the profiles differ only in these.
const MiB = 1024 * 1024;

export const PROFILES = Object.freeze({
    80286: { instructionsPerSecond: 1500000, memoryBytes: 4 * MiB },
    80386: { instructionsPerSecond: 10000000, memoryBytes: 8 * MiB },
    80486: { instructionsPerSecond: 20000000, memoryBytes: 16 * MiB },
});

export function profileFor(model) { return PROFILES[model] || null; }
