// The request and response stream on standard input and output: the operation codes,
// the limits and the response encoding; responses are written with blocking calls.
import fs from 'node:fs';

export const Op = Object.freeze({ Reset: 1, Mount: 2, Unmount: 3, Flush: 4, Key: 5, Mouse: 6, RunSlice: 7, Quit: 8, WebReply: 9 });

export const MAGIC = 0x4E45584F;          // "OXEN" little-endian
export const HEADER_BYTES = 68;
export const MAX_PIXEL_BYTES = 1228800;
export const MAX_AUDIO_BYTES = 9600;
export const MAX_TEXT_BYTES = 16384;
export const MAX_WEB_REQUEST_BYTES = 1023;
export const MAX_PAYLOAD_BYTES = 8 * 1024 * 1024;

// Under Wine a pipe write travels inside one request to the Wine server, and a request of
// more than 64 KiB can be cut short there (the process then dies with "partial write"):
// write in pieces that stay well below that.
const WRITE_PIECE_BYTES = 32768;

export function writeAll(fd, buffer) {
    let done = 0;
    while (done < buffer.length) {
        try {
            done += fs.writeSync(fd, buffer, done, Math.min(buffer.length - done, WRITE_PIECE_BYTES));
        } catch (error) {
            if (error.code === 'EAGAIN') { Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1); continue; }
            throw error;
        }
    }
}

// One response buffer, reused: a fresh megabyte per frame keeps the garbage collector busy.
let responseBuffer = Buffer.allocUnsafe(0);

// One response: the header and the blocks, each length already within its limit. The
// bytes are valid until the next call.
export function encodeResponse(fields, blocks) {
    const pixels = blocks.pixels || null;
    const audio = blocks.audio || null;
    const text = blocks.text || null;
    const web = blocks.webRequest || null;
    const pixelBytes = pixels ? pixels.byteLength : 0;
    const audioBytes = audio ? audio.byteLength : 0;
    const textBytes = text ? text.byteLength : 0;
    const webBytes = web ? web.byteLength : 0;
    if (pixelBytes > MAX_PIXEL_BYTES || audioBytes > MAX_AUDIO_BYTES || textBytes > MAX_TEXT_BYTES || webBytes > MAX_WEB_REQUEST_BYTES) {
        throw new Error('response block over its limit');
    }
    const length = HEADER_BYTES + pixelBytes + audioBytes + textBytes + webBytes;
    if (responseBuffer.length < length) responseBuffer = Buffer.allocUnsafe(Math.max(length, 2 * responseBuffer.length));
    const out = responseBuffer.subarray(0, length);
    out.fill(0, 0, HEADER_BYTES);
    const words = [MAGIC, fields.ok, fields.screenWidth, fields.screenHeight, fields.mouseDriverPresent ? 1 : 0,
        fields.diskReads, fields.diskWrites, fields.hardDiskOperations,
        fields.driveOperations[0], fields.driveOperations[1], fields.driveOperations[2], fields.dirtyDrives,
        pixelBytes, audioBytes, textBytes, fields.webStatus, webBytes];
    words.forEach((w, i) => out.writeUInt32LE(w >>> 0, i * 4));
    let at = HEADER_BYTES;
    for (const block of [pixels, audio, text, web]) {
        if (!block) continue;
        out.set(new Uint8Array(block.buffer, block.byteOffset, block.byteLength), at);
        at += block.byteLength;
    }
    return out;
}
