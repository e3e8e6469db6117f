#pragma once
// Divides the progress range 0..1 among tokens by weight ("interest"), in insertion order.
//   auto pm = ProgressManager<Step>::Builder(NameOfStep).Add(Step::A, 1).Add(Step::B, 3).Build();
//   float global = pm.Get(Step::B).ToGlobalProgress(0.5f);   // 0.25 + 0.75 * 0.5
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace zq {

template <class Token>
class ProgressManager {
public:
    class Entry {
    public:
        virtual ~Entry() = default;
        virtual const Token& token() const = 0;
        virtual float interest() const = 0;
        virtual float from() const = 0;
        virtual float to() const = 0;
        // Step-local progress l in 0..1 to global progress: from + (to - from) * l.
        virtual float ToGlobalProgress(float localProgress) const = 0;
    };

    class EntryImpl final : public Entry {
    public:
        EntryImpl(Token token, float interest) : token_(std::move(token)), interest_(interest) {}
        const Token& token() const override { return token_; }
        float interest() const override { return interest_; }
        float from() const override { return from_; }
        float to() const override { return to_; }
        float ToGlobalProgress(float l) const override { return from_ + (to_ - from_) * l; }

    private:
        friend class ProgressManager;
        Token token_;
        float interest_;
        float from_ = 0.0f;
        float to_ = 0.0f;
    };

    class Builder {
    public:
        // `nameOf` names a token in the duplicate error; enums and texts have a default.
        explicit Builder(std::function<std::string(const Token&)> nameOf = DefaultName) : nameOf_(std::move(nameOf)) {}

        // Throws std::invalid_argument "<name> in already added" for a repeated token.
        Builder& Add(Token token, float interest) {
            for (const auto& e : entries_)
                if (e->token() == token) throw std::invalid_argument(nameOf_(token) + " in already added");
            entries_.push_back(std::make_unique<EntryImpl>(std::move(token), interest));
            return *this;
        }

        ProgressManager Build() {
            float sum = 0.0f;
            for (const auto& e : entries_) sum += e->interest_;
            float running = 0.0f;
            for (auto& e : entries_) {
                e->from_ = running;
                running += sum > 0.0f ? e->interest_ / sum : 0.0f;
                e->to_ = running;
            }
            return ProgressManager(std::move(entries_));
        }

    private:
        static std::string DefaultName(const Token& token) {
            if constexpr (std::is_enum_v<Token>) return std::to_string(static_cast<long long>(token));
            else if constexpr (std::is_convertible_v<Token, std::string>) return std::string(token);
            else if constexpr (std::is_arithmetic_v<Token>) return std::to_string(token);
            else return "token";
        }
        std::function<std::string(const Token&)> nameOf_;
        std::vector<std::unique_ptr<EntryImpl>> entries_;
    };

    // The entry of `token`; std::out_of_range when it was never added.
    const Entry& Get(const Token& token) const {
        for (const auto& e : entries_)
            if (e->token() == token) return *e;
        throw std::out_of_range("unknown progress token");
    }

private:
    explicit ProgressManager(std::vector<std::unique_ptr<EntryImpl>> entries) : entries_(std::move(entries)) {}
    std::vector<std::unique_ptr<EntryImpl>> entries_;
};

}  // namespace zq
