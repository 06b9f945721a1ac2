// SPDX-License-Identifier: MIT
// Reading and writing a PGN game (pgn_game.h). The reader goes through the text once, token by token, keeping
// the line and column of each token for its error.
#include <win/platform.h>

#include "pgn_game.h"

// ---- Reading ----

struct PgnReader {
    // The bytes run up to `length` and need no terminator, so each read of a byte has to be
    // preceded by a test of `at` against `length`.
    const char* text;
    size_t length;
    size_t at;
    INT line;
    // Offset of the current line's first byte. It moves together with `line`: Fail takes the
    // column from it, and SkipSpace uses it to tell a '%' in the first column from one further on.
    size_t lineStart;
    BOOL failed;
    PgnError* error;
};

// Keeps the first error only and returns FALSE in each case, so that a caller can end with `return
// Fail(...)`.
static BOOL Fail(PgnReader& in, size_t where, const char* what)
{
    if (!in.failed) {
        in.failed = TRUE;
        // `where` is always on the line the reader is on.
        in.error->line = in.line;
        // Columns count bytes from 1: an offset of 12 on a line that starts at 10 is column 3.
        in.error->column = (INT)(where >= in.lineStart ? where - in.lineStart : 0) + 1;
        in.error->what = what;
    }
    return FALSE;
}

static BOOL IsSpace(char c)
{
    // Plain comparisons do not depend on the locale, and they take a negative char, which isspace
    // does not.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

static BOOL IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static BOOL IsDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

static BOOL IsSymbolChar(char c)
{
    // These characters keep "1/2-1/2", "O-O-O" and "e8=Q+" in one token. The dot is left out, so
    // "1.e4" falls into "1", "." and "e4".
    return IsLetter(c) || IsDigitChar(c) || c == '_' || c == '+' || c == '#' || c == '=' || c == ':' || c == '-' ||
           c == '/';
}

static void NextLine(PgnReader& in)
{
    // To be called once `at` has passed the line break, since the new line is taken to start at
    // `at`.
    ++in.line;
    in.lineStart = in.at;
}

// Steps over white space, ';' comments to the line's end and '%' escape lines; FALSE at the end of the text.
static BOOL SkipSpace(PgnReader& in)
{
    while (in.at < in.length) {
        char c = in.text[in.at];
        // Only '\n' counts a line; the CR of a CR LF pair is stepped over as white space, so the
        // pair counts once.
        if (c == '\n') {
            ++in.at;
            NextLine(in);
        } else if (IsSpace(c)) {
            ++in.at;
        } else if (c == '%' && in.at == in.lineStart) {
            // Stops on the line break itself and leaves it to the next turn of the outer loop,
            // which counts the line.
            while (in.at < in.length && in.text[in.at] != '\n') {
                ++in.at;
            }
        } else {
            // Whatever else stands here, a '{' or ';' included, is left unread for the caller to
            // choose by.
            return TRUE;
        }
    }
    return FALSE;
}

// A brace comment or a ';' comment, at `in.at`; its text without the delimiters.
static BOOL ReadComment(PgnReader& in, std::string* comment)
{
    // The start is kept with its line, because a brace comment may run over many lines before the
    // text turns out to end without a '}'.
    size_t start = in.at;
    INT startLine = in.line;
    size_t startLineStart = in.lineStart;
    char close = in.text[in.at] == '{' ? '}' : '\n';
    ++in.at;
    size_t from = in.at;
    while (in.at < in.length && in.text[in.at] != close) {
        if (in.text[in.at] == 0) {
            return Fail(in, in.at, "a NUL byte: this is no PGN text");
        }
        // Reached in brace comments only, as a line break ends the loop for a ';' comment.
        if (in.text[in.at] == '\n') {
            ++in.at;
            NextLine(in);
        } else {
            ++in.at;
        }
    }
    // The end of the text closes a ';' comment as well as a line break does; only a brace comment
    // must have its closing mark.
    if (in.at >= in.length && close == '}') {
        // Said where the comment began.
        in.line = startLine;
        in.lineStart = startLineStart;
        return Fail(in, start, "a comment that is not closed with '}'");
    }
    // The first '}' ends a brace comment: braces do not nest, and a '{' inside is plain text.
    comment->assign(in.text + from, in.at - from);
    // A ';' comment ends with its line, a CR before the line break included.
    while (close == '\n' && comment->size() > 0 && comment->back() == '\r') {
        comment->pop_back();
    }
    // A ';' comment that ran to the end of the text has no closing character to step over.
    if (in.at < in.length) {
        ++in.at;
        if (close == '\n') {
            NextLine(in);
        }
    }
    return TRUE;
}

// [Name "value"] at `in.at`.
static BOOL ReadTag(PgnReader& in, PgnTag* tag)
{
    ++in.at;
    // The return value can be ignored: at the end of the text the name comes out empty and is
    // refused below.
    SkipSpace(in);
    size_t start = in.at;
    while (in.at < in.length && IsSymbolChar(in.text[in.at])) {
        ++in.at;
    }
    if (in.at == start || !IsLetter(in.text[start]) || in.at - start > 255) {
        return Fail(in, start, "a tag without a name");
    }
    tag->name.assign(in.text + start, in.at - start);
    SkipSpace(in);
    if (in.at >= in.length || in.text[in.at] != '"') {
        return Fail(in, in.at, "a tag without its value in quotes");
    }
    // The opening quote's place serves the errors below. It stays on the reader's line, since a
    // line break inside the value is refused.
    size_t quote = in.at++;
    tag->value.clear();
    for (;;) {
        if (in.at >= in.length || in.text[in.at] == '\n') {
            return Fail(in, quote, "a tag value that is not closed with '\"'");
        }
        char c = in.text[in.at++];
        if (c == '"') {
            break;
        }
        if (c == 0) {
            return Fail(in, in.at - 1, "a NUL byte: this is no PGN text");
        }
        // A backslash is dropped only before a quote or another backslash; before anything else it
        // stays in the value. Escaped does the reverse when the tag is written.
        if (c == '\\' && in.at < in.length && (in.text[in.at] == '"' || in.text[in.at] == '\\')) {
            c = in.text[in.at++];
        }
        tag->value.push_back(c == '\t' || c == '\r' ? ' ' : c);
        // Tested after the byte is added: a value of 4096 bytes passes and the 4097th fails.
        if (tag->value.size() > 4096) {
            return Fail(in, quote, "a tag value longer than 4096 bytes");
        }
    }
    SkipSpace(in);
    if (in.at >= in.length || in.text[in.at] != ']') {
        return Fail(in, in.at, "a tag that is not closed with ']'");
    }
    ++in.at;
    return TRUE;
}

static BOOL IsFile(char c)
{
    return c >= 'a' && c <= 'h';
}

static BOOL IsRank(char c)
{
    return c >= '1' && c <= '8';
}

static BOOL IsPiece(char c)
{
    return c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N';
}

// Whether `san` has the shape of a move (castling already with letters), a check mark at its end allowed.
static BOOL IsMoveShape(const std::string& san)
{
    // This tests the form of the text alone. There is no board here, so whether the move can be
    // played is not asked.
    size_t n = san.size();
    while (n > 0 && (san[n - 1] == '+' || san[n - 1] == '#')) {
        --n;
    }
    std::string m = san.substr(0, n);
    if (m == "O-O" || m == "O-O-O") {
        return TRUE;
    }
    // Case tells a bishop from a file: "Bc4" is a piece move, "bc4" goes to the pawn rules and
    // fails there.
    if (m.size() >= 2 && IsPiece(m[0])) {
        // Piece, an optional file and rank of origin, an optional capture, the square.
        size_t i = 1;
        size_t last = m.size();
        if (last < 3 || !IsFile(m[last - 2]) || !IsRank(m[last - 1])) {
            return FALSE;
        }
        // What lies between the piece letter and the target square is narrowed down to the origin.
        // In "Nbxd7" `end` starts at 3, the 'x' takes it to 2, and the one character left, 'b', is
        // a file.
        size_t end = last - 2;
        if (end > i && m[end - 1] == 'x') {
            --end;
        }
        if (end - i > 2) {
            return FALSE;
        }
        // Two characters of origin must be a full square in order, as the h4 in "Qh4e1".
        if (end - i == 2) {
            return IsFile(m[i]) && IsRank(m[i + 1]);
        }
        return end == i || IsFile(m[i]) || IsRank(m[i]);
    }
    // Pawn: e4, exd5, e8=Q, e8Q, exd8=Q.
    size_t i = 0;
    if (m.size() < 2 || !IsFile(m[0])) {
        return FALSE;
    }
    // After a capture the target square starts at 2. In "exd8=Q" the file is at 2 and the rank at
    // 3, `rest` is 4, the '=' moves it to 5, and the one character left is the piece.
    if (m.size() >= 4 && m[1] == 'x') {
        i = 2;
        if (!IsFile(m[2])) {
            return FALSE;
        }
    }
    if (i + 1 >= m.size() || !IsRank(m[i + 1])) {
        return FALSE;
    }
    size_t rest = i + 2;
    if (rest == m.size()) {
        return TRUE;
    }
    if (m[rest] == '=') {
        ++rest;
    }
    // The length is compared first, so that m[rest] is read only when it exists. Promotion needs
    // rank 8 or 1 and a piece other than the king.
    return rest + 1 == m.size() && IsPiece(m[rest]) && m[rest] != 'K' && (m[i + 1] == '8' || m[i + 1] == '1');
}

static BOOL IsResult(const std::string& symbol)
{
    return symbol == "1-0" || symbol == "0-1" || symbol == "1/2-1/2" || symbol == "*";
}

// The suffix annotations of the import format, as their NAGs.
static INT SuffixNag(const std::string& suffix)
{
    // The order matters: the index plus one is the NAG, so "!?" at index 4 gives 5. The 0 returned
    // at the end means no match.
    static const char* const suffixes[] = {"!", "?", "!!", "??", "!?", "?!"};
    for (INT i = 0; i < 6; ++i) {
        if (suffix == suffixes[i]) {
            return i + 1;
        }
    }
    return 0;
}

// Reads the moves of a line up to its ')' (a variation) or to the game's end (the main line, `depth` 0).
static BOOL ReadLineOf(PgnReader& in, PgnLine* line, INT depth, std::string* result)
{
    // Each turn takes one token. A variation is read by a call to this same function, which
    // returns once it has stepped over the ')'.
    for (;;) {
        if (!SkipSpace(in)) {
            if (depth > 0) {
                return Fail(in, in.at, "a variation that is not closed with ')'");
            }
            return TRUE;
        }
        size_t start = in.at;
        char c = in.text[in.at];
        if (c == '{' || c == ';') {
            std::string comment;
            if (!ReadComment(in, &comment)) {
                return FALSE;
            }
            // Comments before the first move have no move to belong to, so they go to the line
            // itself; later ones join the last move's `after`, in order with its variations.
            if (line->moves.empty()) {
                line->leading.push_back(comment);
            } else {
                PgnAfter after = {};
                after.comment = comment;
                line->moves.back().after.push_back(after);
            }
        } else if (c == '(') {
            if (line->moves.empty()) {
                return Fail(in, start, "a variation before any move");
            }
            // The limit bounds the recursion, here and in PutLine, whatever the text holds.
            if (depth + 1 >= PGN_MAX_DEPTH) {
                return Fail(in, start, "variations nested too deep");
            }
            ++in.at;
            PgnAfter after = {};
            after.isLine = TRUE;
            // No result is passed down, as only the main line, at depth 0, stores one.
            if (!ReadLineOf(in, &after.line, depth + 1, nullptr)) {
                return FALSE;
            }
            // The variation hangs on the move it is an alternative to, the last one read, and not
            // on the one before it. PutLine relies on this for its numbering.
            line->moves.back().after.push_back(after);
        } else if (c == ')') {
            if (depth == 0) {
                return Fail(in, start, "a ')' that closes no variation");
            }
            ++in.at;
            return TRUE;
        } else if (c == '$') {
            ++in.at;
            INT nag = 0;
            size_t digits = in.at;
            // Digits stop being taken once the value reaches 1000, so that a long run cannot
            // overflow: "$99999" stops at 9999 and is refused below.
            while (in.at < in.length && IsDigitChar(in.text[in.at]) && nag < 1000) {
                nag = nag * 10 + (in.text[in.at++] - '0');
            }
            if (in.at == digits || nag > 255) {
                return Fail(in, start, "a NAG that is not $0 to $255");
            }
            if (line->moves.empty()) {
                return Fail(in, start, "a NAG before any move");
            }
            line->moves.back().nags.push_back(nag);
        } else if (c == '[') {
            if (depth > 0) {
                return Fail(in, start, "a tag inside a variation");
            }
            // The next game's tags, after a game that did not end with its result.
            return TRUE;
        } else if (c == '.') {
            ++in.at;  // the dots of a move number, or stray ones
        } else if (c == '*' || IsLetter(c) || IsDigitChar(c)) {
            // The first character is taken without the symbol test, because '*' is not a symbol
            // character.
            ++in.at;
            while (in.at < in.length && IsSymbolChar(in.text[in.at])) {
                ++in.at;
            }
            std::string symbol(in.text + start, in.at - start);
            // Results are looked for before numbers and castling, since they too begin with a
            // digit.
            if (IsResult(symbol)) {
                if (depth > 0) {
                    // A result inside a variation, as some programs write: the variation's end.
                    continue;
                }
                *result = symbol;
                // The text after the result stays unread, which lets ReadPgnGame tell whether more
                // follows.
                return TRUE;
            }
            // Move numbers are dropped: a move's number follows from its place in the line and the
            // game's first ply.
            BOOL number = TRUE;
            for (char d : symbol) {
                number = number && IsDigitChar(d);
            }
            if (number) {
                continue;  // a move number, right or wrong
            }
            // Castling written with zeros is turned into letters, the only form IsMoveShape knows.
            // Just the zeros change, so "0-0-0#" becomes "O-O-O#" with its mark kept.
            if (symbol == "0-0" || symbol.rfind("0-0+", 0) == 0 || symbol.rfind("0-0#", 0) == 0) {
                symbol[0] = 'O';
                symbol[2] = 'O';
            } else if (symbol.rfind("0-0-0", 0) == 0) {
                symbol[0] = symbol[2] = symbol[4] = 'O';
            }
            // "e.p." after an en passant capture.
            if (in.at + 3 < in.length && in.text[in.at] == 'e' && in.text[in.at + 1] == '.' &&
                in.text[in.at + 2] == 'p' && in.text[in.at + 3] == '.') {
                in.at += 4;
            }
            if (!IsMoveShape(symbol)) {
                return Fail(in, start, "not a move");
            }
            PgnMove move;
            move.san = symbol;
            size_t suffix = in.at;
            // Up to three marks are taken though no annotation has more than two, so that "!!!" is
            // refused as a whole.
            while (in.at < in.length && (in.text[in.at] == '!' || in.text[in.at] == '?') && in.at - suffix < 3) {
                ++in.at;
            }
            if (in.at > suffix) {
                INT nag = SuffixNag(std::string(in.text + suffix, in.at - suffix));
                if (nag == 0) {
                    return Fail(in, suffix, "an annotation that is none of ! ? !! ?? !? ?!");
                }
                // The suffix becomes a plain NAG, ahead of any '$' ones that follow, and is
                // written back as such: "e4!" comes out as "e4 $1".
                move.nags.push_back(nag);
            }
            line->moves.push_back(std::move(move));
        } else if (c == 0) {
            return Fail(in, start, "a NUL byte: this is no PGN text");
        } else {
            return Fail(in, start, "a character that has no place in a PGN game");
        }
        if (in.failed) {
            return FALSE;
        }
    }
}

// The first ply a FEN setup gives: its side to move and move number; -1 when the FEN cannot be read.
static INT FenFirstPly(const std::string& fen)
{
    std::vector<std::string> fields;
    std::string field;
    // Empty fields are not kept, so several spaces in a row count as one.
    for (char c : fen) {
        if (c == ' ') {
            if (!field.empty()) {
                fields.push_back(field);
            }
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    if (!field.empty()) {
        fields.push_back(field);
    }
    if (fields.size() < 2 || (fields[1] != "w" && fields[1] != "b")) {
        return -1;
    }
    // A FEN cut short before its move number counts as move 1.
    INT number = 1;
    if (fields.size() >= 6) {
        number = 0;
        for (char c : fields[5]) {
            // The size is tested before each multiplication, which keeps the number far below what
            // an INT holds.
            if (!IsDigitChar(c) || number > 100000) {
                return -1;
            }
            number = number * 10 + (c - '0');
        }
        if (number < 1) {
            number = 1;
        }
    }
    // Plies count from 0 at White's first move. Black to move at move 12 gives 11 * 2 + 1 = 23,
    // which PutLine turns back into "12...".
    return (number - 1) * 2 + (fields[1] == "b" ? 1 : 0);
}

// Reads one game: tags, then the main line up to its result, then the first ply from the FEN tag.
// `game` is cleared first and filled on the way, so after FALSE it may hold part of a game.
BOOL ReadPgnGame(const char* text, size_t length, PgnGame* game, PgnError* error, BOOL* more)
{
    PgnReader in = {text, length, 0, 1, 0, FALSE, error};
    *game = PgnGame();
    // Stands for a game whose text ends, or whose successor's tags begin, before a result is read.
    game->result = "*";
    *more = FALSE;
    if (length > PGN_MAX_BYTES) {
        error->line = 1;
        error->column = 1;
        error->what = "larger than 8 MiB";
        return FALSE;
    }
    // A byte order mark, as some editors write.
    if (length >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF) {
        in.at = 3;
        // The line starts after the mark too, so that the first visible character is column 1 and
        // a '%' there still opens an escape line.
        in.lineStart = 3;
    }
    // Tells a game of tags alone, which is accepted, from a text that holds nothing.
    BOOL any = FALSE;
    while (SkipSpace(in) && in.text[in.at] == '[') {
        PgnTag tag;
        if (!ReadTag(in, &tag)) {
            return FALSE;
        }
        game->tags.push_back(tag);
        any = TRUE;
    }
    if (!ReadLineOf(in, &game->moves, 0, &game->result)) {
        return FALSE;
    }
    if (!any && game->moves.moves.empty() && game->moves.leading.empty()) {
        return Fail(in, in.at, "no PGN game");
    }
    game->firstPly = 0;
    const std::string* fen = FindPgnTag(*game, "FEN");
    if (fen) {
        game->firstPly = FenFirstPly(*fen);
        if (game->firstPly < 0) {
            // Set directly and not by Fail, which would give the line the reader has reached,
            // after the moves and far from the tag.
            error->line = 1;
            error->column = 1;
            error->what = "a FEN tag that does not say whose move it is";
            return FALSE;
        }
    }
    *more = SkipSpace(in);
    return TRUE;
}

// ---- Writing ----

const std::string* FindPgnTag(const PgnGame& game, const char* name)
{
    // Names are compared with their case, and the first match wins. The pointer leads into `game`,
    // so it is good only until the tags are changed.
    for (const PgnTag& tag : game.tags) {
        if (tag.name == name) {
            return &tag.value;
        }
    }
    // A missing tag is thus distinct from one with an empty value.
    return nullptr;
}

// Changes the first tag of the name in its place, the one FindPgnTag returns, and otherwise adds
// the tag at the end; the order of the others stays.
void SetPgnTag(PgnGame& game, const char* name, const std::string& value)
{
    for (PgnTag& tag : game.tags) {
        if (tag.name == name) {
            tag.value = value;
            return;
        }
    }
    game.tags.push_back(PgnTag{name, value});
}

// Tokens joined by single spaces into lines of at most 79 characters.
struct PgnOut {
    std::string text;
    // Equal to the text's size while the line is empty, which is how PutToken knows to put no
    // space before the first token.
    size_t lineStart;
    std::string prefix;  // put before the next token: a variation's '('
};

static void PutToken(PgnOut& out, const std::string& next)
{
    // Joined before the width is measured, so a '(' never stands apart from the token it opens.
    std::string token = out.prefix + next;
    out.prefix.clear();
    if (out.text.size() > out.lineStart) {
        // The 1 is the space between. With 70 characters on the line a token of 8 makes 79 and
        // fits, one of 9 goes to the next line. A token is never split, so a long comment may
        // exceed the width.
        if (out.text.size() - out.lineStart + 1 + token.size() > 79) {
            out.text.push_back('\n');
            out.lineStart = out.text.size();
        } else {
            out.text.push_back(' ');
        }
    }
    out.text += token;
}

static void PutComment(PgnOut& out, const std::string& comment)
{
    // A ';' comment may hold a '}', which no brace comment can: it is written as it was read, to its line's end.
    if (comment.find('}') != std::string::npos) {
        PutToken(out, ";" + comment);
        // The break must come at once: a token put after it on the same line would be read back as
        // part of the comment.
        out.text.push_back('\n');
        out.lineStart = out.text.size();
        return;
    }
    // A comment's own line breaks are kept as spaces, so that the lines stay within their width where they can.
    std::string token = "{";
    for (char c : comment) {
        token.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
    }
    token.push_back('}');
    PutToken(out, token);
}

static void PutLine(PgnOut& out, const PgnLine& line, INT ply)
{
    for (const std::string& comment : line.leading) {
        PutComment(out, comment);
    }
    // Black's move needs its number only where the flow is broken: at the start of a line and
    // after a comment or variation, as in "1. e4 {good} 1... e5".
    BOOL numberDue = TRUE;
    for (const PgnMove& move : line.moves) {
        // Plies 0 and 1 are move 1, plies 2 and 3 move 2; an even ply is White's.
        INT number = ply / 2 + 1;
        if (ply % 2 == 0) {
            PutToken(out, std::to_string(number) + ".");
        } else if (numberDue) {
            PutToken(out, std::to_string(number) + "...");
        }
        PutToken(out, move.san);
        // NAGs are held apart from comments, so they come right after the move even where the text
        // read had a comment first.
        for (INT nag : move.nags) {
            PutToken(out, "$" + std::to_string(nag));
        }
        numberDue = FALSE;
        for (const PgnAfter& after : move.after) {
            if (after.isLine) {
                out.prefix = "(";
                // The variation starts at the same ply, not yet raised here, because its first
                // move replaces this one.
                PutLine(out, after.line, ply);
                // An empty prefix means that the variation wrote something and its '(' is out.
                // Otherwise the '(' still waits, and PutToken joins it with the ')' into "()".
                if (out.prefix.empty()) {
                    out.text += ")";
                } else {
                    PutToken(out, ")");
                }
            } else {
                PutComment(out, after.comment);
            }
            numberDue = TRUE;
        }
        ++ply;
    }
}

static std::string Escaped(const std::string& value)
{
    std::string text;
    for (char c : value) {
        if (c == '"' || c == '\\') {
            text.push_back('\\');
        }
        // A line break would make the value unreadable for ReadTag, which wants the closing quote
        // on the same line.
        text.push_back(c == '\n' ? ' ' : c);
    }
    return text;
}

std::string WritePgnGame(const PgnGame& game)
{
    // These seven come first and in this order, with "?" for one the game lacks; the other tags
    // follow in the order they are held.
    static const char* const roster[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
    std::string text;
    for (const char* name : roster) {
        const std::string* value = FindPgnTag(game, name);
        // The Result tag always says the result the moves end with.
        std::string shown = std::string(name) == "Result" ? game.result : value ? *value : "?";
        text += "[" + std::string(name) + " \"" + Escaped(shown) + "\"]\n";
    }
    for (const PgnTag& tag : game.tags) {
        BOOL inRoster = FALSE;
        for (const char* name : roster) {
            inRoster = inRoster || tag.name == name;
        }
        if (!inRoster) {
            text += "[" + tag.name + " \"" + Escaped(tag.value) + "\"]\n";
        }
    }
    text += "\n";
    // The moves are built in a text of their own, so that the line offsets start at 0 and the tags
    // do not count towards the width.
    PgnOut out = {std::string(), 0, std::string()};
    PutLine(out, game.moves, game.firstPly);
    PutToken(out, game.result);
    text += out.text;
    text += "\n";
    return text;
}
