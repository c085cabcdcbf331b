// A disk image held in memory for v86's block devices. Writes mark whole sectors
// dirty; flush writes only those sectors back to the image file and syncs it. An
// image that was released (replaced or unmounted) keeps serving the guest from memory
// but never writes its file again.
import fs from 'node:fs';

const SECTOR_BYTES = 512;

export class DiskImage {
    constructor(path, bytes, writable) {
        this.path = path;
        this.bytes = bytes;                 // Uint8Array over the whole image
        this.buffer = bytes.buffer;         // what v86 reads through get_buffer
        this.byteLength = bytes.byteLength;
        this.writable = writable;
        this.released = false;
        this.dirty = new Set();             // sector numbers written since the last flush
        this.onload = undefined;
        this.onprogress = undefined;
        this.onAccess = null;               // (isWrite) => void, for the counters
    }

    static open(path, writable) {
        const data = fs.readFileSync(path);
        if (data.byteLength === 0 || data.byteLength % SECTOR_BYTES !== 0) {
            throw new Error(`${path}: ${data.byteLength} bytes is not a whole number of sectors`);
        }
        if (writable) fs.accessSync(path, fs.constants.W_OK);
        const bytes = new Uint8Array(data.byteLength);
        bytes.set(data);
        return new DiskImage(path, bytes, writable);
    }

    isDirty() { return this.dirty.size > 0; }

    hasBootSignature() {
        return this.byteLength >= SECTOR_BYTES && this.bytes[510] === 0x55 && this.bytes[511] === 0xAA;
    }

    // Writes the dirty sectors in ascending order, then syncs. Throws on a host error;
    // sectors not yet written stay dirty.
    flush() {
        if (this.released || this.dirty.size === 0) return;
        const sectors = [...this.dirty].sort((a, b) => a - b);
        const fd = fs.openSync(this.path, 'r+');
        try {
            let i = 0;
            while (i < sectors.length) {
                let end = i + 1;
                while (end < sectors.length && sectors[end] === sectors[end - 1] + 1) end++;
                const offset = sectors[i] * SECTOR_BYTES;
                const length = (end - i) * SECTOR_BYTES;
                let done = 0;
                while (done < length) {
                    done += fs.writeSync(fd, this.bytes, offset + done, length - done, offset + done);
                }
                i = end;
            }
            fs.fsyncSync(fd);
        } finally {
            fs.closeSync(fd);
        }
        for (const s of sectors) this.dirty.delete(s);
    }

    release() { this.released = true; this.dirty.clear(); }

    // v86 buffer interface
    load() { if (this.onload) this.onload({ buffer: this.buffer }); }

    get(start, length, done) {
        if (this.onAccess) this.onAccess(false);
        done(this.bytes.subarray(start, start + length));
    }

    get_and_cache(start, length, done) { done(this.bytes.subarray(start, start + length)); }

    get_from_cache(start, length) { return this.bytes.subarray(start, start + length); }

    set(start, data, done) {
        if (this.onAccess) this.onAccess(true);
        const end = Math.min(start + data.byteLength, this.byteLength);
        if (end > start && this.writable) {
            this.bytes.set(data.subarray(0, end - start), start);
            if (!this.released) {
                for (let s = Math.floor(start / SECTOR_BYTES); s * SECTOR_BYTES < end; s++) this.dirty.add(s);
            }
        }
        done();
    }

    get_buffer(done) { done(this.buffer); }

    get_state() { return [this.byteLength, new Uint8Array(this.bytes)]; }

    set_state() { /* machine snapshots are not used */ }
}

// Floppy geometry from the boot sector's BIOS parameter block, or null when it does
// not describe this image.
export function floppyGeometry(image) {
    const b = image.bytes;
    if (image.byteLength < SECTOR_BYTES) return null;
    const word = (o) => b[o] | (b[o + 1] << 8);
    const bytesPerSector = word(0x0B);
    const totalSectors = word(0x13);
    const sectorsPerTrack = word(0x18);
    const heads = word(0x1A);
    if (bytesPerSector !== SECTOR_BYTES || sectorsPerTrack < 1 || sectorsPerTrack > 63 || heads < 1 || heads > 2) return null;
    if (totalSectors * SECTOR_BYTES !== image.byteLength || totalSectors % (sectorsPerTrack * heads) !== 0) return null;
    return { sectors: sectorsPerTrack, heads, tracks: totalSectors / (sectorsPerTrack * heads) };
}
