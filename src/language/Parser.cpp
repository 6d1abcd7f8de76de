// The recursive descent over the tokens of SyntaxTree::Parse. Nodes are made
// children first: a function records the height of the stack of finished
// nodes, parses, and folds what was pushed since into its own node, so a
// binary operator can take the operand parsed before it was seen.
#include "language/SyntaxTree.h"

#include <algorithm>

namespace kesta::language {

namespace {

bool EndsBlock(Keyword k) {
    switch (k) {
    case Keyword::EndIf:
    case Keyword::ElsIf:
    case Keyword::Else:
    case Keyword::EndDo:
    case Keyword::Except:
    case Keyword::EndTry:
    case Keyword::EndProcedure:
    case Keyword::EndFunction:
    case Keyword::Procedure:
    case Keyword::Function: return true;
    default: return false;
    }
}

// Words that start a statement: a run of garbage stops before them.
bool StartsStatement(Keyword k) {
    switch (k) {
    case Keyword::If:
    case Keyword::While:
    case Keyword::For:
    case Keyword::Try:
    case Keyword::Return:
    case Keyword::Break:
    case Keyword::Continue:
    case Keyword::Goto:
    case Keyword::Var: return true;
    default: return false;
    }
}

SyntaxError ErrorOfToken(TokenKind kind, SyntaxError otherwise) {
    switch (kind) {
    case TokenKind::UnterminatedString: return SyntaxError::UnterminatedString;
    case TokenKind::UnterminatedDate: return SyntaxError::UnterminatedDate;
    case TokenKind::BadByte: return SyntaxError::BadByte;
    default: return otherwise;
    }
}

} // namespace

class Parser {
public:
    explicit Parser(SyntaxTree& tree)
        : tree_(tree), tokens_(tree.tokens_), count_(static_cast<uint32_t>(tokens_.size())) {
        pos_ = Skip(0);
    }

    void ParseModule() {
        const size_t mark = stack_.size();
        while (!AtEnd()) {
            const Keyword k = KeywordHere();
            if (k == Keyword::Procedure || k == Keyword::Function)
                ParseProcedure();
            else if (EndsBlock(k))
                ErrorBump(SyntaxError::Stray);
            else
                ParseStatements();
        }
        Finish(NodeKind::Module, mark, 0);
        tree_.nodes_.SetLastRange(0, count_);
    }

private:
    SyntaxTree& tree_;
    const TokenList& tokens_;
    const uint32_t count_;
    uint32_t pos_ = 0;     // the current significant token; count_ at the end
    uint32_t lastEnd_ = 0; // after the last token taken
    int depth_ = 0;
    size_t errors_ = 0; // Error nodes made so far
    std::vector<uint32_t> stack_;
    std::vector<uint32_t> open_; // the end words each open block takes, as bits of Bit()

    uint32_t Skip(uint32_t i) const {
        while (i < count_ && IsTrivia(tokens_.KindAt(i))) ++i;
        return i;
    }
    bool AtEnd() const { return pos_ >= count_; }
    // The current token, not at the end; its offset is left out.
    Token Here() const { return {0, tokens_.KindAt(pos_), tokens_.KeywordAt(pos_), tokens_.PunctAt(pos_)}; }
    Keyword KeywordHere() const { return AtEnd() ? Keyword::None : tokens_.KeywordAt(pos_); }
    bool At(Keyword k) const { return KeywordHere() == k; }
    bool At(Punct p) const { return !AtEnd() && tokens_.PunctAt(pos_) == p; }
    bool At(TokenKind kind) const { return !AtEnd() && tokens_.KindAt(pos_) == kind; }
    // Where a statement ends without a ';': a block's word or the text's end.
    bool AtBlockEnd() const { return AtEnd() || EndsBlock(KeywordHere()); }

    void Bump() {
        lastEnd_ = pos_ + 1;
        pos_ = Skip(pos_ + 1);
    }

    void Finish(NodeKind kind, size_t mark, uint32_t start, SyntaxError error = SyntaxError::None) {
        Node node;
        node.kind = kind;
        node.error = error;
        const bool took = lastEnd_ > start;
        node.first = took ? start : lastEnd_;
        node.end = lastEnd_;
        NodeList& nodes = tree_.nodes_;
        if (mark < stack_.size()) {
            node.firstChild = stack_[mark];
            for (size_t i = mark; i + 1 < stack_.size(); ++i)
                nodes.packed_[stack_[i]].nextSibling = stack_[i + 1];
            node.first = std::min(node.first, nodes.packed_[stack_[mark]].first);
            node.end = std::max(node.end, nodes.EndOf(stack_.back()));
        }
        if (kind == NodeKind::Error) ++errors_;
        stack_.resize(mark);
        stack_.push_back(static_cast<uint32_t>(nodes.size()));
        nodes.Push(node);
    }

    // An error of no tokens where the last token taken ends.
    void ErrorHere(SyntaxError error) { Finish(NodeKind::Error, stack_.size(), lastEnd_, error); }

    // An error that takes the current token.
    void ErrorBump(SyntaxError error) {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        const SyntaxError e = ErrorOfToken(tokens_.KindAt(pos_), error);
        Bump();
        Finish(NodeKind::Error, mark, start, e);
    }

    // An error that takes tokens up to a ';', a block's word, a statement's
    // first word or the end (none when one of those is current).
    void SkipAsError(SyntaxError error) {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        if (!AtEnd()) error = ErrorOfToken(tokens_.KindAt(pos_), error);
        SkipTokens();
        Finish(NodeKind::Error, mark, start, error);
    }

    void SkipTokens() {
        while (!AtBlockEnd() && !At(Punct::Semicolon) && !StartsStatement(KeywordHere())) Bump();
    }

    static constexpr uint32_t Bit(Keyword k) { return uint32_t{1} << static_cast<unsigned>(k); }

    bool Expect(Keyword k, SyntaxError error) {
        if (At(k)) {
            Bump();
            return true;
        }
        ErrorHere(error);
        return false;
    }
    bool Expect(Punct p, SyntaxError error) {
        if (At(p)) {
            Bump();
            return true;
        }
        ErrorHere(error);
        return false;
    }

    // An end word that some open block takes.
    bool TakenByOpenBlock(Keyword k) const {
        return std::any_of(open_.begin(), open_.end(), [&](uint32_t ends) { return (ends & Bit(k)) != 0; });
    }

    void ParseProcedure() {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        const bool function = At(Keyword::Function);
        Bump();
        if (At(TokenKind::Identifier)) {
            const size_t nameMark = stack_.size();
            const uint32_t nameStart = pos_;
            Bump();
            Finish(NodeKind::Name, nameMark, nameStart);
        } else {
            ErrorHere(SyntaxError::ExpectedName);
        }
        if (At(Punct::OpenParen))
            ParseParams();
        else
            ErrorHere(SyntaxError::ExpectedOpenParen);
        bool forward = false;
        while (At(Keyword::Export) || At(Keyword::Forward)) {
            forward = forward || At(Keyword::Forward);
            Bump();
        }
        if (!forward) {
            const Keyword end = function ? Keyword::EndFunction : Keyword::EndProcedure;
            open_.push_back(Bit(end));
            ParseStatements();
            open_.pop_back();
            if (At(end))
                Bump();
            else
                ErrorHere(function ? SyntaxError::MissingEndFunction : SyntaxError::MissingEndProcedure);
        }
        Finish(NodeKind::Procedure, mark, start);
    }

    void ParseParams() {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        Bump(); // (
        while (!At(Punct::CloseParen)) {
            const size_t paramMark = stack_.size();
            const uint32_t paramStart = pos_;
            if (At(Keyword::Val)) Bump();
            if (At(TokenKind::Identifier))
                Bump();
            else
                ErrorHere(SyntaxError::ExpectedName);
            if (At(Punct::Equal)) {
                Bump();
                ParseExpression();
            }
            Finish(NodeKind::Param, paramMark, paramStart);
            if (!At(Punct::Comma)) break;
            Bump();
        }
        Expect(Punct::CloseParen, SyntaxError::ExpectedCloseParen);
        Finish(NodeKind::Params, mark, start);
    }

    // Statements up to an end word that an open block takes, a procedure's
    // start or end, or the text's end; an end word no open block takes is an
    // error and the list goes on.
    void ParseStatements() {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        while (!AtEnd()) {
            const Keyword k = KeywordHere();
            if (EndsBlock(k)) {
                if (k == Keyword::Procedure || k == Keyword::Function || TakenByOpenBlock(k) ||
                    ((k == Keyword::EndProcedure || k == Keyword::EndFunction) && !open_.empty()))
                    break;
                ErrorBump(SyntaxError::Stray);
                continue;
            }
            if (At(Punct::Semicolon)) {
                Bump();
                continue;
            }
            // After a statement that was already wrong, a missing ';' is no news.
            const size_t errorsBefore = errors_;
            if (ParseStatement() && errors_ == errorsBefore && !At(Punct::Semicolon) && !AtBlockEnd())
                SkipAsError(SyntaxError::ExpectedSemicolon);
        }
        Finish(NodeKind::Statements, mark, start);
    }

    // One statement; true when a ';' or a block's end must follow it.
    bool ParseStatement() {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        const Token t = Here();
        if (t.kind == TokenKind::Label) {
            Bump();
            if (!At(Punct::Colon)) {
                Finish(NodeKind::Error, mark, start, SyntaxError::ExpectedColon);
                return false;
            }
            Bump();
            Finish(NodeKind::Label, mark, start);
            return false;
        }
        if (t.kind == TokenKind::Directive) {
            Bump();
            Finish(NodeKind::Directive, mark, start);
            return false;
        }
        if (t.kind == TokenKind::Identifier ||
            (t.kind == TokenKind::Keyword && t.keyword == Keyword::Context)) {
            ParsePostfix();
            if (At(Punct::Equal)) {
                Bump();
                ParseExpression();
                Finish(NodeKind::Assign, mark, start);
                return true;
            }
            if (tree_.nodes_.packed_[stack_.back()].kind == NodeKind::Call) {
                Finish(NodeKind::CallStatement, mark, start);
                return true;
            }
            SkipTokens();
            Finish(NodeKind::Error, mark, start, SyntaxError::NotStatement);
            return false;
        }
        switch (t.kind == TokenKind::Keyword ? t.keyword : Keyword::None) {
        case Keyword::If:
        case Keyword::While:
        case Keyword::For:
        case Keyword::Try:
            if (depth_ >= SyntaxTree::kMaxDepth) {
                Bump();
                SkipTokens();
                Finish(NodeKind::Error, mark, start, SyntaxError::TooDeep);
                return false;
            }
            ++depth_;
            ParseBlockStatement(t.keyword);
            --depth_;
            Finish(t.keyword == Keyword::If      ? NodeKind::If
                   : t.keyword == Keyword::While ? NodeKind::While
                   : t.keyword == Keyword::For   ? NodeKind::For
                                                 : NodeKind::Try,
                   mark, start);
            return false;
        case Keyword::Return:
            Bump();
            if (!AtBlockEnd() && !At(Punct::Semicolon)) ParseExpression();
            Finish(NodeKind::Return, mark, start);
            return true;
        case Keyword::Break:
        case Keyword::Continue:
            Bump();
            Finish(t.keyword == Keyword::Break ? NodeKind::Break : NodeKind::Continue, mark, start);
            return true;
        case Keyword::Goto:
            Bump();
            if (At(TokenKind::Label))
                Bump();
            else
                ErrorHere(SyntaxError::ExpectedLabel);
            Finish(NodeKind::Goto, mark, start);
            return true;
        case Keyword::Var: ParseVars(); return true;
        default: {
            const SyntaxError error = ErrorOfToken(t.kind, SyntaxError::NotStatement);
            Bump();
            SkipTokens();
            Finish(NodeKind::Error, mark, start, error);
            return false;
        }
        }
    }

    void ParseVars() {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        Bump();
        while (true) {
            const size_t varMark = stack_.size();
            const uint32_t varStart = pos_;
            if (At(TokenKind::Identifier))
                Bump();
            else
                ErrorHere(SyntaxError::ExpectedName);
            if (At(Punct::OpenBracket)) {
                Bump();
                if (!At(Punct::CloseBracket)) ParseExpression();
                Expect(Punct::CloseBracket, SyntaxError::ExpectedCloseBracket);
            }
            if (At(Keyword::Export)) Bump();
            Finish(NodeKind::Var, varMark, varStart);
            if (!At(Punct::Comma)) break;
            Bump();
        }
        Finish(NodeKind::Vars, mark, start);
    }

    // The block's own tokens and children (its node is made by the caller).
    void ParseBlockStatement(Keyword word) {
        Bump();
        switch (word) {
        case Keyword::If: {
            ParseExpression();
            Expect(Keyword::Then, SyntaxError::ExpectedThen);
            open_.push_back(Bit(Keyword::ElsIf) | Bit(Keyword::Else) | Bit(Keyword::EndIf));
            ParseStatements();
            while (At(Keyword::ElsIf) || At(Keyword::Else)) {
                const size_t mark = stack_.size();
                const uint32_t start = pos_;
                const bool elsIf = At(Keyword::ElsIf);
                Bump();
                if (elsIf) {
                    ParseExpression();
                    Expect(Keyword::Then, SyntaxError::ExpectedThen);
                }
                ParseStatements();
                Finish(elsIf ? NodeKind::ElsIf : NodeKind::Else, mark, start);
            }
            open_.pop_back();
            Expect(Keyword::EndIf, SyntaxError::MissingEndIf);
            break;
        }
        case Keyword::While:
            ParseExpression();
            Expect(Keyword::Do, SyntaxError::ExpectedDo);
            ParseLoopBody();
            break;
        case Keyword::For:
            if (At(TokenKind::Identifier)) {
                const size_t mark = stack_.size();
                const uint32_t start = pos_;
                Bump();
                Finish(NodeKind::Name, mark, start);
            } else {
                ErrorHere(SyntaxError::ExpectedName);
            }
            Expect(Punct::Equal, SyntaxError::ExpectedEqual);
            ParseExpression();
            Expect(Keyword::To, SyntaxError::ExpectedTo);
            ParseExpression();
            Expect(Keyword::Do, SyntaxError::ExpectedDo);
            ParseLoopBody();
            break;
        default: { // Try
            open_.push_back(Bit(Keyword::Except) | Bit(Keyword::EndTry));
            ParseStatements();
            open_.pop_back();
            if (At(Keyword::Except)) {
                const size_t mark = stack_.size();
                const uint32_t start = pos_;
                Bump();
                open_.push_back(Bit(Keyword::EndTry));
                ParseStatements();
                open_.pop_back();
                Finish(NodeKind::Except, mark, start);
            }
            Expect(Keyword::EndTry, SyntaxError::MissingEndTry);
            break;
        }
        }
    }

    void ParseLoopBody() {
        open_.push_back(Bit(Keyword::EndDo));
        ParseStatements();
        open_.pop_back();
        Expect(Keyword::EndDo, SyntaxError::MissingEndDo);
    }

    void ParseExpression() {
        if (depth_ >= SyntaxTree::kMaxDepth) {
            SkipAsError(SyntaxError::TooDeep);
            return;
        }
        ++depth_;
        ParseBinary(0);
        --depth_;
    }

    // The operator level of the current token: 0 ИЛИ, 1 И, 3 comparisons,
    // 4 + -, 5 * / %; -1 when it is no binary operator. Level 2 is НЕ, a
    // prefix that takes a whole comparison.
    int BinaryLevel() const {
        if (AtEnd()) return -1;
        const Keyword k = tokens_.KeywordAt(pos_);
        if (k == Keyword::Or) return 0;
        if (k == Keyword::And) return 1;
        switch (tokens_.PunctAt(pos_)) {
        case Punct::Equal:
        case Punct::NotEqual:
        case Punct::Less:
        case Punct::Greater:
        case Punct::LessEqual:
        case Punct::GreaterEqual: return 3;
        case Punct::Plus:
        case Punct::Minus: return 4;
        case Punct::Star:
        case Punct::Slash:
        case Punct::Percent: return 5;
        default: return -1;
        }
    }

    // Six levels, so the recursion here is bounded by them.
    void ParseBinary(int level) {
        if (level > 5) {
            ParseUnary();
            return;
        }
        if (level == 2) {
            ParseNot();
            return;
        }
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        ParseBinary(level + 1);
        while (BinaryLevel() == level) {
            Bump();
            ParseBinary(level + 1);
            Finish(NodeKind::Binary, mark, start);
        }
    }

    // "НЕ А = Б" is "НЕ (А = Б)": НЕ stands below the comparisons.
    void ParseNot() {
        if (!At(Keyword::Not)) {
            ParseBinary(3);
            return;
        }
        const size_t mark = stack_.size();
        std::vector<uint32_t> starts;
        while (At(Keyword::Not)) {
            starts.push_back(pos_);
            Bump();
        }
        ParseBinary(3);
        for (size_t i = starts.size(); i-- > 0;) Finish(NodeKind::Unary, mark, starts[i]);
    }

    void ParseUnary() {
        if (!At(Punct::Minus) && !At(Punct::Plus) && !At(Keyword::Not)) {
            ParsePostfix();
            return;
        }
        const size_t mark = stack_.size();
        std::vector<uint32_t> starts;
        while (At(Punct::Minus) || At(Punct::Plus) || At(Keyword::Not)) {
            starts.push_back(pos_);
            Bump();
        }
        ParsePostfix();
        for (size_t i = starts.size(); i-- > 0;) Finish(NodeKind::Unary, mark, starts[i]);
    }

    void ParsePostfix() {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        ParsePrimary();
        while (true) {
            if (At(Punct::Dot)) {
                Bump();
                if (At(TokenKind::Identifier) || At(TokenKind::Keyword))
                    Bump();
                else
                    ErrorHere(SyntaxError::ExpectedName);
                Finish(NodeKind::Member, mark, start);
            } else if (At(Punct::OpenParen)) {
                ParseArgs();
                Finish(NodeKind::Call, mark, start);
            } else if (At(Punct::OpenBracket)) {
                Bump();
                ParseExpression();
                Expect(Punct::CloseBracket, SyntaxError::ExpectedCloseBracket);
                Finish(NodeKind::Index, mark, start);
            } else {
                break;
            }
        }
    }

    void ParseArgs() {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        Bump(); // (
        while (!At(Punct::CloseParen)) {
            // an argument may be left out: f(, 2)
            if (!At(Punct::Comma)) ParseExpression();
            if (!At(Punct::Comma)) break;
            Bump();
        }
        Expect(Punct::CloseParen, SyntaxError::ExpectedCloseParen);
        Finish(NodeKind::Args, mark, start);
    }

    void ParsePrimary() {
        const size_t mark = stack_.size();
        const uint32_t start = pos_;
        if (AtEnd()) {
            ErrorHere(SyntaxError::ExpectedExpression);
            return;
        }
        const Token t = Here();
        switch (t.kind) {
        case TokenKind::Number:
        case TokenKind::String:
        case TokenKind::Date:
            Bump();
            Finish(NodeKind::Literal, mark, start);
            return;
        case TokenKind::Identifier:
            Bump();
            Finish(NodeKind::Name, mark, start);
            return;
        case TokenKind::Keyword:
            if (t.keyword == Keyword::Context) {
                Bump();
                Finish(NodeKind::Name, mark, start);
                return;
            }
            break;
        case TokenKind::UnterminatedString:
        case TokenKind::UnterminatedDate:
        case TokenKind::BadByte: ErrorBump(SyntaxError::ExpectedExpression); return;
        case TokenKind::Punct:
            if (t.punct == Punct::OpenParen) {
                Bump();
                ParseExpression();
                Expect(Punct::CloseParen, SyntaxError::ExpectedCloseParen);
                Finish(NodeKind::Paren, mark, start);
                return;
            }
            if (t.punct == Punct::Question) {
                Bump();
                if (Expect(Punct::OpenParen, SyntaxError::ExpectedOpenParen)) {
                    ParseExpression();
                    if (Expect(Punct::Comma, SyntaxError::ExpectedComma)) {
                        ParseExpression();
                        if (Expect(Punct::Comma, SyntaxError::ExpectedComma)) {
                            ParseExpression();
                            Expect(Punct::CloseParen, SyntaxError::ExpectedCloseParen);
                        }
                    }
                }
                Finish(NodeKind::Choice, mark, start);
                return;
            }
            break;
        default: break;
        }
        ErrorHere(SyntaxError::ExpectedExpression);
    }
};

SyntaxTree SyntaxTree::Parse(std::string_view text) {
    SyntaxTree tree;
    tree.text_ = text;
    tree.tokens_ = TokenList::Of(text);
    tree.nodes_.packed_.reserve(tree.tokens_.size() / 2 + 1);
    Parser(tree).ParseModule();
    // The guesses above are generous; a kept tree holds only what it uses.
    tree.nodes_.packed_.shrink_to_fit();
    tree.nodes_.longEnds_.shrink_to_fit();
    return tree;
}

} // namespace kesta::language
