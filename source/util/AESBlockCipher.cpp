/*
 * Runs AES on four 32-bit column words, with the steps of a round folded into tables that are
 * computed once from field arithmetic. A caller sets the lengths with SetParameters, expands a key
 * with StartEncryption or StartDecryption, and then processes blocks. Both directions use the same
 * schedule array, so the last Start call decides which direction gives meaningful results. A round
 * count of 0 marks missing parameters and turns the later calls into no-ops.
 */
#include "util/AESBlockCipher.h"

#include <cstring>

namespace util
{
namespace cipher
{

namespace
{

// Lookup tables of the cipher. The state is kept as four big-endian column
// words, so byte 0 of a column is the top byte of its word.
struct Tables
{
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    // Ten constants are enough: a 128-bit key uses the most, its last at word 40, where 40 / 4 - 1
    // = 9.
    uint32_t rcon[10];
    uint32_t te[4][256];  // SubBytes, ShiftRows and MixColumns of the inner rounds
    uint32_t te4[4][256]; // the last round: the S-box byte in each byte position
    uint32_t td[4][256];  // inverse S-box and InvMixColumns
    uint32_t td4[4][256]; // the inverse S-box byte in each byte position

    Tables();
};

// Multiplies by x in GF(2^8). When the top bit is shifted out, 0x1b folds it back in: 0x40 becomes
// 0x80, and 0x80 becomes 0x1b.
uint8_t xtime(uint8_t a)
{
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0x00));
}

// Shift-and-add multiplication in the field, where adding is XOR: for b = 3 the result is a ^
// xtime(a).
uint8_t multiply(uint8_t a, uint8_t b)
{
    uint8_t result = 0;
    while (b) {
        if (b & 1)
            result ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return result;
}

uint8_t rotl8(uint8_t x, int n)
{
    return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

// n must be from 1 to 31, because a shift by 32 is undefined; the table loop therefore treats k ==
// 0 apart.
uint32_t rotr32(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return (uint32_t(b0) << 24) | (uint32_t(b1) << 16) | (uint32_t(b2) << 8) | uint32_t(b3);
}

Tables::Tables()
{
    // Powers of the generator 3 give logarithms, hence inverses in GF(2^8)
    // modulo x^8 + x^4 + x^3 + x + 1.
    uint8_t power[255];
    uint8_t logarithm[256] = {};
    uint8_t x = 1;
    // The powers of 3 run through all 255 non-zero values before they come back to 1, so each
    // value gets exactly one logarithm.
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        logarithm[x] = static_cast<uint8_t>(i);
        x = multiply(x, 3);
    }
    for (int i = 0; i < 256; ++i) {
        // The inverse of 3^n is 3^(255 - n). The remainder sends the value 1, whose logarithm is
        // 0, to index 0 rather than 255, which is past the end. Zero has no inverse and stands for
        // itself.
        uint8_t inverse = i == 0 ? 0 : power[(255 - logarithm[i]) % 255];
        // The S-box's affine step. For i = 1 the inverse is 1, the rotations XOR to 0x1f, and 0x1f
        // ^ 0x63 gives 0x7c.
        uint8_t s = static_cast<uint8_t>(inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3) ^
                                         rotl8(inverse, 4) ^ 0x63);
        sbox[i] = s;
        inverseSbox[s] = static_cast<uint8_t>(i);
    }
    uint8_t r = 1;
    // The constants double in the field: 1, 2, 4 and on to 0x80, then 0x1b and 0x36.
    for (int i = 0; i < 10; ++i) {
        rcon[i] = uint32_t(r) << 24;
        r = xtime(r);
    }
    for (int i = 0; i < 256; ++i) {
        uint8_t s = sbox[i];
        // What a byte in row 0 adds to its mixed column. The other rows add the same word rotated
        // right by 8, 16 or 24 bits, which is how te[1] to te[3] are filled.
        uint32_t e = word(multiply(s, 2), s, s, multiply(s, 3));
        uint8_t v = inverseSbox[i];
        uint32_t d = word(multiply(v, 0x0e), multiply(v, 0x09), multiply(v, 0x0d), multiply(v, 0x0b));
        for (int k = 0; k < 4; ++k) {
            te[k][i] = k == 0 ? e : rotr32(e, 8 * k);
            td[k][i] = k == 0 ? d : rotr32(d, 8 * k);
            te4[k][i] = uint32_t(s) << (24 - 8 * k);
            td4[k][i] = uint32_t(v) << (24 - 8 * k);
        }
    }
}

// Built on first use; C++11 makes the construction thread-safe.
const Tables& tables()
{
    static const Tables s_tables;
    return s_tables;
}

uint32_t load32(const unsigned char* p)
{
    return word(p[0], p[1], p[2], p[3]);
}

void store32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Enciphers s in place; rk must hold 4 * (nr + 1) words. The byte for row r of new column c is
// taken from old column c + r modulo 4, which carries out ShiftRows without a separate step.
inline void encryptWords(const Tables& t, const uint32_t* rk, int nr, uint32_t s[4])
{
    uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    const uint32_t(*te)[256] = t.te;
    for (int round = 1; round < nr; ++round) {
        rk += 4;
        uint32_t t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xff] ^ te[2][(s2 >> 8) & 0xff] ^ te[3][s3 & 0xff] ^ rk[0];
        uint32_t t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xff] ^ te[2][(s3 >> 8) & 0xff] ^ te[3][s0 & 0xff] ^ rk[1];
        uint32_t t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xff] ^ te[2][(s0 >> 8) & 0xff] ^ te[3][s1 & 0xff] ^ rk[2];
        uint32_t t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xff] ^ te[2][(s1 >> 8) & 0xff] ^ te[3][s2 & 0xff] ^ rk[3];
        // The state is replaced only after all four new words are computed, since each of them
        // reads all four old ones.
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    // The last round has no MixColumns, so it needs tables that place the bare S-box byte.
    const uint32_t(*l)[256] = t.te4;
    s[0] = l[0][s0 >> 24] ^ l[1][(s1 >> 16) & 0xff] ^ l[2][(s2 >> 8) & 0xff] ^ l[3][s3 & 0xff] ^ rk[0];
    s[1] = l[0][s1 >> 24] ^ l[1][(s2 >> 16) & 0xff] ^ l[2][(s3 >> 8) & 0xff] ^ l[3][s0 & 0xff] ^ rk[1];
    s[2] = l[0][s2 >> 24] ^ l[1][(s3 >> 16) & 0xff] ^ l[2][(s0 >> 8) & 0xff] ^ l[3][s1 & 0xff] ^ rk[2];
    s[3] = l[0][s3 >> 24] ^ l[1][(s0 >> 16) & 0xff] ^ l[2][(s1 >> 8) & 0xff] ^ l[3][s2 & 0xff] ^ rk[3];
}

// Mirrors encryptWords, but row r comes from column c - r modulo 4, which undoes ShiftRows. It
// needs the reversed and mixed schedule that StartDecryption leaves, not the plain one.
inline void decryptWords(const Tables& t, const uint32_t* rk, int nr, uint32_t s[4])
{
    uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    const uint32_t(*td)[256] = t.td;
    for (int round = 1; round < nr; ++round) {
        rk += 4;
        uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xff] ^ td[2][(s2 >> 8) & 0xff] ^ td[3][s1 & 0xff] ^ rk[0];
        uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xff] ^ td[2][(s3 >> 8) & 0xff] ^ td[3][s2 & 0xff] ^ rk[1];
        uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xff] ^ td[2][(s0 >> 8) & 0xff] ^ td[3][s3 & 0xff] ^ rk[2];
        uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xff] ^ td[2][(s1 >> 8) & 0xff] ^ td[3][s0 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const uint32_t(*l)[256] = t.td4;
    s[0] = l[0][s0 >> 24] ^ l[1][(s3 >> 16) & 0xff] ^ l[2][(s2 >> 8) & 0xff] ^ l[3][s1 & 0xff] ^ rk[0];
    s[1] = l[0][s1 >> 24] ^ l[1][(s0 >> 16) & 0xff] ^ l[2][(s3 >> 8) & 0xff] ^ l[3][s2 & 0xff] ^ rk[1];
    s[2] = l[0][s2 >> 24] ^ l[1][(s1 >> 16) & 0xff] ^ l[2][(s0 >> 8) & 0xff] ^ l[3][s3 & 0xff] ^ rk[2];
    s[3] = l[0][s3 >> 24] ^ l[1][(s2 >> 16) & 0xff] ^ l[2][(s1 >> 8) & 0xff] ^ l[3][s0 & 0xff] ^ rk[3];
}

void loadBlock(const unsigned char* p, uint32_t s[4])
{
    for (int i = 0; i < 4; ++i)
        s[i] = load32(p + 4 * i);
}

void storeBlock(unsigned char* p, const uint32_t s[4])
{
    for (int i = 0; i < 4; ++i)
        store32(p + 4 * i, s[i]);
}

} // namespace

AES::AES() : m_nb(0), m_nk(0), m_nr(0)
{
    // Has the shared tables built by the time the first object exists, so block calls only look
    // them up.
    tables();
    std::memset(m_schedule, 0, sizeof(m_schedule));
}

AES::~AES()
{
    wipeSchedule();
}

void AES::wipeSchedule()
{
    // Through a volatile pointer so that the stores are not optimised away.
    volatile uint32_t* p = m_schedule;
    for (int i = 0; i < MAX_SCHEDULE_WORDS; ++i)
        p[i] = 0;
}

bool AES::SetParameters(int keyLength, int blockLength)
{
    bool keyOk = keyLength == 128 || keyLength == 192 || keyLength == 256;
    if (!keyOk || blockLength != 128) {
        m_nb = m_nk = m_nr = 0;
        return false;
    }
    m_nk = keyLength / 32;
    m_nb = blockLength / 32;
    // Gives 10, 12 or 14 rounds for 4, 6 or 8 key words.
    m_nr = (m_nk > m_nb ? m_nk : m_nb) + 6;
    return true;
}

// Copies the key into the first m_nk words, then derives each further word from the one before it
// and the one m_nk places back. A 256-bit key gives 4 * 15 = 60 words, which fills m_schedule
// exactly.
void AES::expandKey(const unsigned char* key)
{
    const Tables& t = tables();
    const uint8_t* sbox = t.sbox;
    int total = m_nb * (m_nr + 1);
    for (int i = 0; i < m_nk; ++i)
        m_schedule[i] = load32(key + 4 * i);
    for (int i = m_nk; i < total; ++i) {
        uint32_t temp = m_schedule[i - 1];
        if (i % m_nk == 0) {
            // Turning right by 24 bits is turning left by 8: 0x01020304 becomes 0x02030401.
            temp = rotr32(temp, 24); // RotWord
            temp = word(sbox[temp >> 24], sbox[(temp >> 16) & 0xff], sbox[(temp >> 8) & 0xff], sbox[temp & 0xff]) ^
                   t.rcon[i / m_nk - 1];
        } else if (m_nk > 6 && i % m_nk == 4) {
            // Applies to 256-bit keys only: a substitution without rotation or constant, halfway
            // between the others, at words 12, 20, 28 and so on.
            temp = word(sbox[temp >> 24], sbox[(temp >> 16) & 0xff], sbox[(temp >> 8) & 0xff], sbox[temp & 0xff]);
        }
        m_schedule[i] = m_schedule[i - m_nk] ^ temp;
    }
}

void AES::StartEncryption(const unsigned char* key)
{
    if (m_nr == 0)
        return;
    expandKey(key);
}

void AES::StartDecryption(const unsigned char* key)
{
    if (m_nr == 0)
        return;
    expandKey(key);
    const Tables& t = tables();
    // Reverse the order of the round keys.
    for (int i = 0, j = 4 * m_nr; i < j; i += 4, j -= 4) {
        // Groups of four words trade places while the order inside a group stays. With 10 rounds,
        // words 0 to 3 swap with 40 to 43, and the middle group at 20 stays put.
        for (int k = 0; k < 4; ++k) {
            uint32_t w = m_schedule[i + k];
            m_schedule[i + k] = m_schedule[j + k];
            m_schedule[j + k] = w;
        }
    }
    // InvMixColumns on the inner round keys; td already contains the inverse
    // S-box, so the forward S-box in front of it cancels that.
    for (int i = 4; i < 4 * m_nr; ++i) {
        // decryptWords adds an inner round key after InvMixColumns, so that key must be mixed the
        // same way beforehand. The first and last round keys meet no such step and are left alone.
        uint32_t w = m_schedule[i];
        m_schedule[i] = t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[(w >> 16) & 0xff]] ^
                        t.td[2][t.sbox[(w >> 8) & 0xff]] ^ t.td[3][t.sbox[w & 0xff]];
    }
}

// Without accepted parameters out is left as it was, so a caller can't tell from here that nothing
// was done.
void AES::EncryptBlock(const unsigned char* in, unsigned char* out) const
{
    if (m_nr == 0)
        return;
    uint32_t s[4];
    loadBlock(in, s);
    encryptWords(tables(), m_schedule, m_nr, s);
    storeBlock(out, s);
}

void AES::DecryptBlock(const unsigned char* in, unsigned char* out) const
{
    if (m_nr == 0)
        return;
    uint32_t s[4];
    loadBlock(in, s);
    decryptWords(tables(), m_schedule, m_nr, s);
    storeBlock(out, s);
}

void AES::Encrypt(const unsigned char* in, unsigned char* out, unsigned long numBlocks, BlockMode mode) const
{
    if (m_nr == 0 || (mode != ECB && mode != CBC))
        return;
    const Tables& t = tables();
    // The previous ciphertext block, mixed into the next plaintext block. It lasts for one call
    // only, so a message split over two calls does not form one chain.
    uint32_t chain[4] = {0, 0, 0, 0};
    for (unsigned long b = 0; b < numBlocks; ++b, in += BLOCK_SIZE, out += BLOCK_SIZE) {
        uint32_t s[4];
        loadBlock(in, s);
        if (mode == CBC) {
            for (int i = 0; i < 4; ++i)
                s[i] ^= chain[i];
        }
        encryptWords(t, m_schedule, m_nr, s);
        storeBlock(out, s);
        for (int i = 0; i < 4; ++i)
            chain[i] = s[i];
    }
}

void AES::Decrypt(const unsigned char* in, unsigned char* out, unsigned long numBlocks, BlockMode mode) const
{
    if (m_nr == 0 || (mode != ECB && mode != CBC))
        return;
    const Tables& t = tables();
    uint32_t chain[4] = {0, 0, 0, 0};
    for (unsigned long b = 0; b < numBlocks; ++b, in += BLOCK_SIZE, out += BLOCK_SIZE) {
        // decryptWords overwrites s, so the ciphertext is kept apart to serve as the chain value
        // of the next block.
        uint32_t cipherWords[4];
        loadBlock(in, cipherWords); // read before out, which may be in, is written
        uint32_t s[4] = {cipherWords[0], cipherWords[1], cipherWords[2], cipherWords[3]};
        decryptWords(t, m_schedule, m_nr, s);
        if (mode == CBC) {
            for (int i = 0; i < 4; ++i) {
                // The old chain value has to be used before this block's ciphertext replaces it.
                s[i] ^= chain[i];
                chain[i] = cipherWords[i];
            }
        }
        storeBlock(out, s);
    }
}

} // namespace cipher
} // namespace util
