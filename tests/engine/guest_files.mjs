// The DOS images the engine's guest tests boot: the shared FreeDOS boot floppy and the guest
// kit's C:. Without them the tests skip, or fail under CI.
import fs from 'node:fs';
import path from 'node:path';

export const floppySource = path.join(process.env.OXB_TESTDATA_DIR || '', 'guest', 'freedos-boot-1440k.img');
export const kitDisk = path.join(process.env.OXB_BINARY_DIR || '', 'guestkit', 'assets', 'dos', 'system20.img');
const haveGuest = fs.existsSync(floppySource) && fs.existsSync(kitDisk);
if (!haveGuest && process.env.CI === 'true')
    throw new Error(`shared test data or guest kit missing (${floppySource}, ${kitDisk}); required in CI`);
// Options for a test that needs both.
export const guest = haveGuest ? {} : { skip: 'shared test data or guest kit not found' };
