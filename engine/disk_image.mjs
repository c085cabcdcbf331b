// Disk images held in memory for v86's block devices. A DiskImage is one image file read
// once into one buffer; writes mark whole sectors dirty and flush writes only those
// sectors back and syncs the file. An image that was released (replaced or unmounted)
// never writes its file again. A DriveDisk is the hard disk as the machine holds it: a
// stable object whose image can be swapped behind it, so a remounted C: is the disk the
// running machine reads and writes.
import fs from 'node:fs';

const SECTOR_BYTES = 512;

// When the engine writes dirty sectors on its own: once writes have paused this long...
export const FLUSH_QUIET_MS = 2000;
// ...and at the latest this long after the first write not yet on the file.
export const FLUSH_LONGEST_MS = 5000;
// A flush that failed is tried again after this long.
export const FLUSH_RETRY_MS = 2000;

// Host time, never the guest's virtual clock.
export function hostNowMs() { return Number(process.hrtime.bigint() / 1000000n); }

export class DiskImage {
    constructor(path, bytes, writable) {
        this.path = path;
        this.bytes = bytes;                 // Uint8Array over the whole image
        this.buffer = bytes.buffer;         // what v86 reads through get_buffer
        this.byteLength = bytes.byteLength;
        this.writable = writable;
        this.released = false;
        this.dirty = new Set();             // sector numbers written since the last flush
        this.firstDirtyMs = 0;              // host time of the first of those writes
        this.lastWriteMs = 0;               // host time of the last of them
        this.retryAtMs = 0;                 // not before this after a failed flush
        this.onload = undefined;
        this.onprogress = undefined;
        this.onAccess = null;               // (isWrite) => void, for the counters
    }

    // Reads the whole file straight into the image's one buffer. A writable image must
    // open for writing now, so that a mount never succeeds on a file it cannot save.
    static open(path, writable) {
        const fd = fs.openSync(path, writable ? 'r+' : 'r');
        try {
            const size = fs.fstatSync(fd).size;
            if (size === 0 || size % SECTOR_BYTES !== 0) {
                throw new Error(`${path}: ${size} bytes is not a whole number of sectors`);
            }
            const bytes = new Uint8Array(size);
            let done = 0;
            while (done < size) {
                const n = fs.readSync(fd, bytes, done, size - done, done);
                if (n === 0) throw new Error(`${path}: the file ended after ${done} bytes`);
                done += n;
            }
            return new DiskImage(path, bytes, writable);
        } finally {
            fs.closeSync(fd);
        }
    }

    isDirty() { return this.dirty.size > 0; }

    hasBootSignature() {
        return this.byteLength >= SECTOR_BYTES && this.bytes[510] === 0x55 && this.bytes[511] === 0xAA;
    }

    // Host time at which the dirty sectors are due on the file; Infinity when none are.
    flushDueMs() {
        if (this.released || this.dirty.size === 0) return Infinity;
        return Math.max(this.retryAtMs, Math.min(this.lastWriteMs + FLUSH_QUIET_MS, this.firstDirtyMs + FLUSH_LONGEST_MS));
    }

    // Writes the dirty sectors in ascending order, then syncs. Throws on a host error;
    // then every sector stays dirty and the next try waits FLUSH_RETRY_MS.
    flush() {
        if (this.released || this.dirty.size === 0) return;
        const sectors = [...this.dirty].sort((a, b) => a - b);
        try {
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
        } catch (error) {
            this.retryAtMs = hostNowMs() + FLUSH_RETRY_MS;
            throw error;
        }
        for (const s of sectors) this.dirty.delete(s);
        this.retryAtMs = 0;
    }

    release() { this.released = true; this.dirty.clear(); }

    // Guest writes; false when the image is read-only (nothing changes).
    write(start, data) {
        if (!this.writable) return false;
        const end = Math.min(start + data.byteLength, this.byteLength);
        if (end <= start) return true;
        this.bytes.set(data.subarray(0, end - start), start);
        if (this.released) return true;
        const now = hostNowMs();
        if (this.dirty.size === 0) this.firstDirtyMs = now;
        this.lastWriteMs = now;
        for (let s = Math.floor(start / SECTOR_BYTES); s * SECTOR_BYTES < end; s++) this.dirty.add(s);
        return true;
    }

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
        this.write(start, data);
        done();
    }

    get_buffer(done) { done(this.buffer); }

    get_state() { return [this.byteLength, new Uint8Array(this.bytes)]; }

    set_state() { /* machine snapshots are not used */ }
}

// The hard disk the machine was created with. Its size (and so the geometry the machine
// reports) is that of the image mounted now; with no image, reads give zeros and writes
// are dropped.
export class DriveDisk {
    constructor() {
        this.image = null;
        this.onload = undefined;
        this.onprogress = undefined;
    }

    attach(image) { this.image = image; }
    detach() { this.image = null; }
    get byteLength() { return this.image ? this.image.byteLength : 0; }
    get buffer() { return this.image ? this.image.buffer : new ArrayBuffer(0); }
    get writable() { return !!this.image && this.image.writable; }
    hasBootSignature() { return !!this.image && this.image.hasBootSignature(); }

    load() { if (this.onload) this.onload({ buffer: this.buffer }); }

    get(start, length, done) {
        if (this.image) this.image.get(start, length, done);
        else done(new Uint8Array(length));
    }

    get_and_cache(start, length, done) { done(this.get_from_cache(start, length)); }

    get_from_cache(start, length) {
        return this.image ? this.image.get_from_cache(start, length) : new Uint8Array(length);
    }

    set(start, data, done) {
        if (this.image) this.image.set(start, data, done);
        else done();
    }

    get_buffer(done) { done(this.buffer); }
    get_state() { return this.image ? this.image.get_state() : [0, new Uint8Array(0)]; }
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
