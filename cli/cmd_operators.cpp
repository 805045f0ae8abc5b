// Operators: list them, add one, set a password. Passwords and hint answers are never
// arguments: they come from the environment, a prompt without echo or standard input.
#include "cli/command.h"
#include "cli/session.h"
#include "core/admin/operatorrights.h"
#include "core/admin/operators.h"

using namespace Qt::StringLiterals;

namespace mx::cli {

namespace {

// Lists the operators as TSV under the user manager's right. A DbError thrown while reading
// becomes an error outcome and does not escape the command.
int list(Context &ctx, const QStringList &args)
{
    if (!args.isEmpty())
        return usageError(ctx, u"usage: mxstock-cli operator list"_s);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmOperMan"_s); !right)
        return report(ctx, right);
    try {
        const auto rows = operators::listOperators(s.db());
        ctx.out << "UserCode\tUserName\tUseState\tUserNote\n";
        for (const auto &r : rows)
            ctx.out << tsvCell(r.code) << '\t' << tsvCell(r.name) << '\t' << r.useState << '\t' << tsvCell(r.note)
                    << '\n';
    } catch (const DbError &e) {
        return report(ctx, Outcome::error(e.message()));
    }
    return ExitOk;
}

// Needs exactly two positional arguments, CODE and NAME. The state defaults to StateInUse when
// --state is absent. Adding needs the user manager's add button right.
int add(Context &ctx, const QStringList &args)
{
    const Options o = Options::parse(args, {u"state"_s, u"note"_s, u"question"_s}, {});
    if (!o.error.isEmpty() || o.positional.size() != 2)
        return usageError(ctx, u"usage: mxstock-cli operator add CODE NAME [--state 使用|停用] [--note TEXT] "
                               u"[--question TEXT]"_s);
    Session &s = *ctx.session;
    if (const Outcome right = s.mayUse(u"mmOperMan"_s, u"btnAdd"_s); !right)
        return report(ctx, right);
    operators::OperatorInput in;
    in.code = o.positional[0];
    in.name = o.positional[1];
    in.state = o.value(u"state"_s, operators::StateInUse);
    in.note = o.value(u"note"_s);
    in.question = o.value(u"question"_s);
    // The secret is read once and used both as the password and as its repetition, because no
    // second entry is asked for.
    in.password = in.repeated = readSecret("MXSTOCK_NEW_PASSWORD", u"新操作员的密码："_s);
    // The hint answer is read only when a question with non-blank text was given. Otherwise the
    // answer stays empty.
    if (!in.question.trimmed().isEmpty())
        in.answer = readSecret("MXSTOCK_HINT_ANSWER", u"密码提示问题的答案："_s);
    const Outcome added = operators::addOperator(s.db(), in, false);
    // Default rights are granted only after the add succeeded. If granting throws, its message is
    // reported in place of the add outcome.
    if (added) {
        // A new operator may change his own password and hint question from the start.
        try {
            operators::grantDefaultRights(s.db(), in.code);
        } catch (const DbError &e) {
            return report(ctx, Outcome::error(e.message()));
        }
    }
    return report(ctx, added);
}

// With no argument the target is the current operator, with one argument the operator it names.
// More than one argument gives the usage text.
int passwd(Context &ctx, const QStringList &args)
{
    if (args.size() > 1)
        return usageError(ctx, u"usage: mxstock-cli operator passwd [CODE]"_s);
    Session &s = *ctx.session;
    const QString self = s.params().CurUserCode;
    const QString code = args.isEmpty() ? self : args.first().trimmed();
    // Changing one's own password is the menu item of that name; anyone else's is an edit
    // in the user manager.
    const bool own = code.compare(self, Qt::CaseInsensitive) == 0;
    // The comparison ignores case, so "ADMIN" counts as one's own code when the current code is
    // "admin". A change of one's own password needs only the menu right. Another operator's needs
    // the user manager's modify button.
    if (const Outcome right = own ? s.mayUse(u"mmModPas"_s) : s.mayUse(u"mmOperMan"_s, u"btnMod"_s); !right)
        return report(ctx, right);
    const QString pwd = readSecret("MXSTOCK_NEW_PASSWORD", u"新密码："_s);
    // The acting operator and the target are both passed. For one's own password the stored code
    // is used as the target, not the text as typed.
    return report(ctx, operators::setPassword(s.db(), self, own ? self : code, pwd));
}

} // namespace

// Registers three subcommands under the word "operator". Each has its own usage text and right.
std::vector<Command> operatorCommands()
{
    return {{{u"operator"_s, u"list"_s}, {}, u"lists the operators (no passwords, no hints)"_s, true, list},
            {{u"operator"_s, u"add"_s},
             u"CODE NAME [--state 使用|停用] [--note TEXT] [--question TEXT]"_s,
             u"adds an operator without rights; password from MXSTOCK_NEW_PASSWORD or the prompt, hint answer "
             u"from MXSTOCK_HINT_ANSWER or the prompt"_s,
             true,
             add},
            {{u"operator"_s, u"passwd"_s},
             u"[CODE]"_s,
             u"sets the own password, or as the administrator another operator's; from MXSTOCK_NEW_PASSWORD or "
             u"the prompt"_s,
             true,
             passwd}};
}

} // namespace mx::cli
