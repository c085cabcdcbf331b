// The web bridge device at ports 0x2E0-0x2E2: the guest's browser writes a one-line
// request, the host answers with 10 to 30,000 bytes that the guest reads back behind
// a two-byte length.

export const BRIDGE_PORT_CONTROL = 0x2E0;
export const BRIDGE_PORT_STATE = 0x2E1;
export const BRIDGE_PORT_DATA = 0x2E2;
const SIGNATURE = 0xD1;
const MAX_REQUEST_CHARS = 1023;
const MIN_REPLY_BYTES = 10;
const MAX_REPLY_BYTES = 30000;

export const BridgeState = Object.freeze({ Collecting: 0, Submitted: 1, Ready: 2, Error: 3 });

export class BridgeDevice {
    constructor() {
        this.sequence = 0;
        this.clearExchange();
    }

    clearExchange() {
        this.state = BridgeState.Collecting;
        this.request = [];
        this.response = null;
        this.readPosition = 0;
    }

    // Power-on and every reset of the exchange advance the sequence.
    reset() {
        this.sequence = (this.sequence + 1) & 0xFFFFFF;
        this.clearExchange();
    }

    status() { return ((this.sequence << 8) | this.state) >>> 0; }

    requestText() { return Buffer.from(this.request); }

    setResponse(bytes) {
        if (this.state !== BridgeState.Submitted) return;
        const n = bytes.length;
        if (n < MIN_REPLY_BYTES || n > MAX_REPLY_BYTES) {
            this.state = BridgeState.Error;
            return;
        }
        this.response = new Uint8Array(n + 2);
        this.response[0] = n & 0xFF;
        this.response[1] = n >> 8;
        this.response.set(bytes, 2);
        this.readPosition = 0;
        this.state = BridgeState.Ready;
    }

    read(port) {
        if (port === BRIDGE_PORT_CONTROL) return SIGNATURE;
        if (port === BRIDGE_PORT_STATE) return this.state;
        if (this.state === BridgeState.Ready && this.readPosition < this.response.length) {
            return this.response[this.readPosition++];
        }
        return 0;
    }

    write(port, value) {
        if (port === BRIDGE_PORT_CONTROL) {
            if (value === 0) this.reset();
            else if (value === 1 && this.state === BridgeState.Collecting) {
                this.state = this.request.length > 0 ? BridgeState.Submitted : BridgeState.Error;
            }
        } else if (port === BRIDGE_PORT_DATA && this.state === BridgeState.Collecting) {
            if (this.request.length < MAX_REQUEST_CHARS && value >= 0x21 && value <= 0x7E) this.request.push(value);
            else this.state = BridgeState.Error;
        }
    }
}
