/*
 * Compresses and expands byte blocks by replacing repeated strings with a length and a distance,
 * and coding literals and lengths with a Huffman tree that adapts after each symbol. When
 * encoding, InsertNode both files the string at the current position and leaves the longest
 * earlier match in the state, which lzhuf_encode then emits through EncodeChar and EncodePosition.
 * The Huffman tree is not written to the stream, so the decoder must start from the same tree and
 * ring contents and pass the same symbols to update in the same order. Coder holds only a
 * reference; buffers, trees and cursors live in LzhufState, which each call clears first.
 */
#include "quantcore/store/lzhuf.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quantcore {

namespace {

constexpr int N = 4096;           // ring buffer size
constexpr int F = 60;             // look-ahead size
constexpr int THRESHOLD = 2;      // matches of this length or less are literals
constexpr int NIL = N;            // empty tree link
// Symbols 0 to 255 are literal bytes; 256 to 313 stand for match lengths 3 to 60, so a length is
// coded as 255 - THRESHOLD + length.
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
constexpr int T = N_CHAR * 2 - 1;            // 627 tree nodes
constexpr int R = T - 1;                     // root
constexpr unsigned MAX_FREQ = 0x8000;

// Codes of the upper 6 bits of a match position: a canonical prefix code with
// 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8 bits, each
// kept left-aligned in a byte.
struct PositionTables {
    // p_len and p_code are indexed by the upper 6 position bits for encoding; d_code and d_len are
    // indexed by the next 8 bits of the stream for decoding.
    uint8_t p_len[64];
    uint8_t p_code[64];
    uint8_t d_code[256];
    uint8_t d_len[256];
    PositionTables() {
        static constexpr int counts[][2] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
        int index = 0;
        unsigned code = 0;  // left-aligned in 8 bits
        for (auto [len, count] : counts) {
            for (int k = 0; k < count; ++k) {
                p_len[index] = static_cast<uint8_t>(len);
                p_code[index] = static_cast<uint8_t>(code);
                // Advancing by the span of the code just given keeps the codes prefix-free: the
                // 3-bit code is 0x00, the 4-bit ones are 0x20, 0x30 and 0x40, and the 5-bit ones
                // start at 0x50.
                code += 1u << (8 - len);
                ++index;
            }
        }
        for (int i = 0; i < 64; ++i) {
            int span = 1 << (8 - p_len[i]);
            // Each byte that begins with code i maps back to i. The spans add up to 256, so both
            // decoding tables have no gaps.
            for (int b = 0; b < span; ++b) {
                d_code[p_code[i] + b] = static_cast<uint8_t>(i);
                d_len[p_code[i] + b] = p_len[i];
            }
        }
    }
};

const PositionTables& tables() {
    static const PositionTables t;
    return t;
}

}  // namespace

struct LzhufState {
    // The extra F - 1 bytes repeat the start of the ring, so a comparison that begins near its end
    // can run on without wrapping.
    uint8_t text_buf[N + F - 1];
    int match_position, match_length;
    // rson[N + 1] to rson[N + 256] are the roots of 256 search trees, one for each first byte.
    // Index N is the NIL slot; dad[N] exists because the relinking code writes through NIL
    // children without testing them.
    int lson[N + 1], rson[N + 257], dad[N + 1];
    unsigned freq[T + 1];
    // Entries from T up give the leaf of a symbol, as prnt[symbol + T]; the entries below T give
    // the parent of a tree node. In son, a value of T or more likewise marks a leaf.
    int prnt[T + N_CHAR];
    int son[T];
    uint16_t getbuf;
    uint8_t getlen;
    uint16_t putbuf;
    uint8_t putlen;
    // Output and input cursors of the current call.
    uint8_t* out;
    int outPos, outCap;
    const uint8_t* in;
    int inPos, inSize;
};

LzhufState* lzhuf_new_state() { return new LzhufState(); }
void lzhuf_free_state(LzhufState* state) { delete state; }

namespace {

struct Coder {
    LzhufState& s;

    void reset() { std::memset(&s, 0, sizeof s); }

    // ---- dictionary trees ----
    void InitTree() {
        for (int i = N + 1; i <= N + 256; i++) s.rson[i] = NIL;
        for (int i = 0; i < N; i++) s.dad[i] = NIL;
    }

    // Files the string at r in the tree of its first byte and sets match_length and match_position
    // to the best match met on the way down. cmp starts at 1 so that the walk leaves the root by
    // its right link, the only one a root has.
    void InsertNode(int r) {
        int i, p, cmp = 1;
        uint8_t* key = &s.text_buf[r];
        p = N + 1 + key[0];
        s.rson[r] = s.lson[r] = NIL;
        s.match_length = 0;
        for (;;) {
            if (cmp >= 0) {
                if (s.rson[p] != NIL) p = s.rson[p];
                else { s.rson[p] = r; s.dad[r] = p; return; }
            } else {
                if (s.lson[p] != NIL) p = s.lson[p];
                else { s.lson[p] = r; s.dad[r] = p; return; }
            }
            for (i = 1; i < F; i++)
                if ((cmp = key[i] - s.text_buf[p + i]) != 0) break;
            if (i > THRESHOLD) {
                if (i > s.match_length) {
                    // The position is the distance back minus one, taken modulo the ring: r = 10
                    // and p = 4090 give a distance of 16 and position 15.
                    s.match_position = ((r - p) & (N - 1)) - 1;
                    if ((s.match_length = i) >= F) break;
                }
                // Among matches of equal length the nearest wins, because smaller positions have
                // upper bits with codes that are no longer.
                if (i == s.match_length) {
                    int c = ((r - p) & (N - 1)) - 1;
                    if (c < s.match_position) s.match_position = c;
                }
            }
        }
        // A full-length match: the new node takes the older node's place.
        s.dad[r] = s.dad[p];
        s.lson[r] = s.lson[p];
        s.rson[r] = s.rson[p];
        s.dad[s.lson[p]] = r;
        s.dad[s.rson[p]] = r;
        if (s.rson[s.dad[p]] == p) s.rson[s.dad[p]] = r;
        else s.lson[s.dad[p]] = r;
        // Marks the replaced node as absent, so that a later DeleteNode on it returns at once.
        s.dad[p] = NIL;
    }

    // Unlinks the string at p. A node with two children is replaced by the rightmost node of its
    // left subtree, which keeps the search order; a position that holds no node is left alone.
    void DeleteNode(int p) {
        int q;
        if (s.dad[p] == NIL) return;
        if (s.rson[p] == NIL) q = s.lson[p];
        else if (s.lson[p] == NIL) q = s.rson[p];
        else {
            q = s.lson[p];
            if (s.rson[q] != NIL) {
                do { q = s.rson[q]; } while (s.rson[q] != NIL);
                s.rson[s.dad[q]] = s.lson[q];
                s.dad[s.lson[q]] = s.dad[q];
                s.lson[q] = s.lson[p];
                s.dad[s.lson[p]] = q;
            }
            s.rson[q] = s.rson[p];
            s.dad[s.rson[p]] = q;
        }
        s.dad[q] = s.dad[p];
        if (s.rson[s.dad[p]] == p) s.rson[s.dad[p]] = q;
        else s.lson[s.dad[p]] = q;
        s.dad[p] = NIL;
    }

    // ---- bit input and output (16-bit buffers, as the algorithm defines them) ----
    int readByte() { return s.inPos < s.inSize ? s.in[s.inPos++] : 0; }

    int GetBit() {
        // Refills until more than 8 bits are held, which also gives GetByte its full byte. New
        // bytes are placed directly below the bits still unread.
        while (s.getlen <= 8) {
            unsigned i = static_cast<unsigned>(readByte());
            s.getbuf = static_cast<uint16_t>(s.getbuf | (i << (8 - s.getlen)));
            s.getlen += 8;
        }
        int bit = (s.getbuf >> 15) & 1;
        s.getbuf = static_cast<uint16_t>(s.getbuf << 1);
        s.getlen--;
        return bit;
    }

    int GetByte() {
        while (s.getlen <= 8) {
            unsigned i = static_cast<unsigned>(readByte());
            s.getbuf = static_cast<uint16_t>(s.getbuf | (i << (8 - s.getlen)));
            s.getlen += 8;
        }
        unsigned i = s.getbuf;
        s.getbuf = static_cast<uint16_t>(s.getbuf << 8);
        s.getlen -= 8;
        return static_cast<int>(i >> 8);
    }

    void putByte(unsigned b) {
        // outPos goes on counting past the capacity, so lzhuf_encode must cap the count it
        // returns.
        if (s.outPos < s.outCap) s.out[s.outPos] = static_cast<uint8_t>(b);
        ++s.outPos;
    }

    // Appends the top l bits of c, which must be left-aligned in 16 bits with zeros below, since
    // they are ORed in. With 5 bits pending and l = 6, one byte goes out and 3 bits stay pending.
    void Putcode(int l, unsigned c) {
        s.putbuf = static_cast<uint16_t>(s.putbuf | (c >> s.putlen));
        if ((s.putlen += l) >= 8) {
            putByte(s.putbuf >> 8);
            if ((s.putlen -= 8) >= 8) {
                putByte(s.putbuf & 0xFF);
                s.putlen -= 8;
                s.putbuf = static_cast<uint16_t>(c << (l - s.putlen));
            } else {
                s.putbuf = static_cast<uint16_t>(s.putbuf << 8);
            }
        }
    }

    // ---- adaptive Huffman tree ----
    void StartHuff() {
        // Builds the starting tree with every symbol at frequency 1. Siblings sit side by side and
        // frequencies do not fall as the index rises, an order update and reconst preserve; node
        // 314, the first inner one, has children 0 and 1 and frequency 2.
        int i, j;
        for (i = 0; i < N_CHAR; i++) {
            s.freq[i] = 1;
            s.son[i] = i + T;
            s.prnt[i + T] = i;
        }
        i = 0;
        j = N_CHAR;
        while (j <= R) {
            s.freq[j] = s.freq[i] + s.freq[i + 1];
            s.son[j] = i;
            s.prnt[i] = s.prnt[i + 1] = j;
            i += 2;
            j++;
        }
        // A sentinel above any node frequency stops the scan in update at the root, and a root
        // parent of 0 ends its climb.
        s.freq[T] = 0xffff;
        s.prnt[R] = 0;
    }

    // Rebuilds the tree with every leaf frequency halved, rounded up.
    void reconst() {
        int i, j, k;
        unsigned f;
        j = 0;
        for (i = 0; i < T; i++) {
            if (s.son[i] >= T) {
                s.freq[j] = (s.freq[i] + 1) / 2;
                s.son[j] = s.son[i];
                j++;
            }
        }
        for (i = 0, j = N_CHAR; j < T; i += 2, j++) {
            k = i + 1;
            f = s.freq[j] = s.freq[i] + s.freq[k];
            // Finds where the new inner node belongs in frequency order. The scan needs no lower
            // bound, because f is at least the frequency of its own second child.
            for (k = j - 1; f < s.freq[k]; k--) {
            }
            k++;
            size_t count = static_cast<size_t>(j - k);
            std::memmove(&s.freq[k + 1], &s.freq[k], count * sizeof s.freq[0]);
            s.freq[k] = f;
            std::memmove(&s.son[k + 1], &s.son[k], count * sizeof s.son[0]);
            s.son[k] = i;
        }
        for (i = 0; i < T; i++) {
            if ((k = s.son[i]) >= T) s.prnt[k] = i;
            else s.prnt[k] = s.prnt[k + 1] = i;
        }
    }

    // Counts one more use of symbol c in its leaf and all ancestors. A node about to outgrow its
    // right neighbour is first swapped with the last node of its old frequency: with 1, 1, 1, 2 at
    // nodes 0 to 3, raising node 0 swaps it with node 2.
    void update(int c) {
        int i, j, l;
        unsigned k;
        if (s.freq[R] == MAX_FREQ) reconst();
        c = s.prnt[c + T];
        do {
            k = ++s.freq[c];
            if (k > s.freq[l = c + 1]) {
                while (k > s.freq[++l]) {
                }
                l--;
                s.freq[c] = s.freq[l];
                s.freq[l] = k;
                i = s.son[c];
                s.prnt[i] = l;
                if (i < T) s.prnt[i + 1] = l;
                j = s.son[l];
                s.son[l] = i;
                s.prnt[j] = c;
                if (j < T) s.prnt[j + 1] = c;
                s.son[c] = j;
                c = l;
            }
        } while ((c = s.prnt[c]) != 0);
    }

    // Collects the code from leaf to root, shifting earlier bits down so that the bit nearest the
    // root comes first. The bit is the parity of the node index, as sibling pairs start at even
    // indices. The tree is updated only after the code is out, as in DecodeChar.
    void EncodeChar(unsigned c) {
        unsigned i = 0;
        int j = 0;
        int k = s.prnt[c + T];
        do {
            i >>= 1;
            if (k & 1) i += 0x8000;
            j++;
        } while ((k = s.prnt[k]) != R);
        Putcode(j, i & 0xFFFF);
        update(static_cast<int>(c));
    }

    void EncodePosition(unsigned c) {
        const auto& t = tables();
        unsigned i = c >> 6;
        Putcode(t.p_len[i], static_cast<unsigned>(t.p_code[i]) << 8);
        Putcode(6, (c & 0x3f) << 10);
    }

    void EncodeEnd() {
        if (s.putlen) putByte(s.putbuf >> 8);
    }

    int DecodeChar() {
        unsigned c = static_cast<unsigned>(s.son[R]);
        while (c < static_cast<unsigned>(T)) {
            c += static_cast<unsigned>(GetBit());
            c = static_cast<unsigned>(s.son[c]);
        }
        c -= T;
        update(static_cast<int>(c));
        return static_cast<int>(c);
    }

    // Reverses EncodePosition. Position 100 is written as 0010 for the upper value 1 and 100100
    // for the low 36; the first byte, 0x29, yields 1 and length 4, and two more bits complete the
    // low six, giving 64 + 36.
    int DecodePosition() {
        const auto& t = tables();
        unsigned i = static_cast<unsigned>(GetByte());
        unsigned c = static_cast<unsigned>(t.d_code[i]) << 6;
        unsigned j = t.d_len[i];
        j -= 2;
        while (j--) i = (i << 1) + static_cast<unsigned>(GetBit());
        return static_cast<int>(c | (i & 0x3f));
    }
};

}  // namespace

int lzhuf_encode(int size, const uint8_t* input, uint8_t* out, LzhufState* state) {
    if (size < 0 || !out || !state || (size > 0 && !input)) return 0;
    Coder k{*state};
    // Must come before the cursors are set, since it zeroes the whole state.
    k.reset();
    state->out = out;
    state->outCap = kLzhufCapacity;
    state->in = input;
    state->inSize = size;
    uint32_t count = static_cast<uint32_t>(size);
    for (int b = 0; b < 4; ++b) k.putByte((count >> (8 * b)) & 0xFF);
    if (size == 0) return std::min(state->outPos, state->outCap);

    auto next = [&]() -> int { return state->inPos < state->inSize ? input[state->inPos++] : -1; };
    auto& tb = state->text_buf;
    int i, c, len, r, s, last_match_length;
    k.StartHuff();
    k.InitTree();
    s = 0;
    r = N - F;
    // The decoder fills its ring with the same spaces, because matches may refer to them before
    // real text has replaced them.
    for (i = s; i < r; i++) tb[i] = ' ';
    for (len = 0; len < F && (c = next()) != -1; len++) tb[r + len] = static_cast<uint8_t>(c);
    // Files the strings starting in the spaces so that leading blanks can match at once. The
    // string at r goes in last, leaving its match in the state for the first pass of the loop.
    for (i = 1; i <= F; i++) k.InsertNode(r - i);
    k.InsertNode(r);
    do {
        // Near the end of the input the comparison can run over stale bytes behind the look-ahead,
        // so the match is cut to the bytes that remain.
        if (state->match_length > len) state->match_length = len;
        if (state->match_length <= THRESHOLD) {
            state->match_length = 1;
            k.EncodeChar(tb[r]);
        } else {
            k.EncodeChar(static_cast<unsigned>(255 - THRESHOLD + state->match_length));
            k.EncodePosition(static_cast<unsigned>(state->match_position));
        }
        last_match_length = state->match_length;
        for (i = 0; i < last_match_length && (c = next()) != -1; i++) {
            // The old string must leave the tree before its bytes are overwritten, because tree
            // searches compare the buffer contents.
            k.DeleteNode(s);
            tb[s] = static_cast<uint8_t>(c);
            if (s < F - 1) tb[s + N] = static_cast<uint8_t>(c);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            k.InsertNode(r);
        }
        // With the input used up, the window still moves over the rest of the match while len
        // shrinks; reaching zero ends the outer loop.
        while (i++ < last_match_length) {
            k.DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) k.InsertNode(r);
        }
    } while (len > 0);
    k.EncodeEnd();
    return std::min(state->outPos, state->outCap);
}

int lzhuf_decode(const uint8_t* input, int size, uint8_t* out, int capacity, LzhufState* state) {
    if (!input || size < 4 || !out || !state || capacity <= 0) return 0;
    Coder k{*state};
    k.reset();
    state->in = input;
    state->inSize = size;
    state->inPos = 4;
    uint32_t textsize = static_cast<uint32_t>(input[0]) | (static_cast<uint32_t>(input[1]) << 8) |
                        (static_cast<uint32_t>(input[2]) << 16) | (static_cast<uint32_t>(input[3]) << 24);
    if (textsize == 0) return 0;
    auto& tb = state->text_buf;
    // The search trees are not set up here: decoding only copies from the ring.
    k.StartHuff();
    for (int i = 0; i < N - F; i++) tb[i] = ' ';
    int r = N - F;
    int written = 0;
    // A copy in progress is finished even past the count; the capacity ends it.
    for (uint32_t count = 0; count < textsize;) {
        int c = k.DecodeChar();
        if (c < 256) {
            if (written >= capacity) return written;
            out[written++] = static_cast<uint8_t>(c);
            tb[r++] = static_cast<uint8_t>(c);
            r &= (N - 1);
            count++;
        } else {
            int i = (r - k.DecodePosition() - 1) & (N - 1);
            int j = c - 255 + THRESHOLD;
            for (int m = 0; m < j; m++) {
                // Copies byte by byte because source and target may overlap: distance 1 and length
                // 5 repeat the last byte five times.
                uint8_t b = tb[(i + m) & (N - 1)];
                if (written >= capacity) return written;
                out[written++] = b;
                tb[r++] = b;
                r &= (N - 1);
                count++;
            }
        }
    }
    return written;
}

int lzhuf_decode(const uint8_t* input, int size, uint8_t* out, LzhufState* state) {
    return lzhuf_decode(input, size, out, kLzhufCapacity, state);
}

}  // namespace quantcore
