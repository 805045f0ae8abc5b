#include "core/data/operatorroles.h"

#include "core/data/passwordhash.h"
#include "core/data/serverobjects.h"
#include "core/data/serversetup.h"

using namespace Qt::StringLiterals;

namespace mx::server {

namespace {

// Every function sets its own search path with the catalogue first and names the account
// set's tables with their schema. Hashes and verifiers are checked for their form before
// they are stored. The two internal ones (mx_hash_matches, mx_sync_login) are callable by
// the management role only; the others check their caller themselves.
const char *const FunctionsSql[] = {
    R"(CREATE OR REPLACE FUNCTION public.mx_operators_group() RETURNS text
  LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS
$f$ SELECT 'mx' || d.oid::text FROM pg_catalog.pg_database d WHERE d.datname = pg_catalog.current_database() $f$)",

    R"(CREATE OR REPLACE FUNCTION public.mx_login_name(p_code text) RETURNS text
  LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp AS
$f$ SELECT public.mx_operators_group() || '_' || pg_catalog.lower(pg_catalog.btrim(p_code)) $f$)",

    R"(CREATE OR REPLACE FUNCTION public.mx_hash_matches(p_stored text, p_derived text) RETURNS boolean
  LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS
$f$ SELECT p_stored IS NOT NULL AND p_derived IS NOT NULL AND p_derived <> ''
      AND pg_catalog.split_part(p_stored, '$', 1) = 'pbkdf2-sha256'
      AND pg_catalog.split_part(p_stored, '$', 4) = p_derived $f$)",

    // "<iterations>$<salt>" of an operator's password or hint answer: what a workstation
    // needs to show that it knows the secret without the stored hash leaving the server.
    R"(CREATE OR REPLACE FUNCTION public.mx_salt(p_code text, p_answer boolean) RETURNS text
  LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE s text;
BEGIN
  SELECT CASE WHEN p_answer THEN u.userdaan ELSE u.userpassword END INTO s
    FROM public.zluserinfo u WHERE u.usercode = pg_catalog.btrim(p_code);
  IF s IS NULL OR pg_catalog.split_part(s, '$', 1) <> 'pbkdf2-sha256' THEN
    RETURN NULL;
  END IF;
  RETURN pg_catalog.split_part(s, '$', 2) || '$' || pg_catalog.split_part(s, '$', 3);
END
$f$)",

    // Makes the operator's login follow his row: made when missing (member of this account
    // set's group only), dropped when the row is gone, able to log in only while he is in
    // use, its password set when a verifier is given. A role of that name that is anything
    // else is never touched.
    R"(CREATE OR REPLACE FUNCTION public.mx_sync_login(p_code text, p_verifier text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE
  v_group text := public.mx_operators_group();
  v_login text := public.mx_login_name(p_code);
  v_state numeric;
  v_row boolean;
  v_ours boolean;
BEGIN
  SELECT u.usestate INTO v_state FROM public.zluserinfo u
    WHERE pg_catalog.lower(u.usercode) = pg_catalog.lower(pg_catalog.btrim(p_code));
  v_row := FOUND;
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = v_login) THEN
    SELECT NOT r.rolsuper AND NOT r.rolcreaterole AND NOT r.rolcreatedb AND NOT r.rolreplication
           AND NOT r.rolbypassrls
           AND EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid
                       WHERE m.member = r.oid AND g.rolname = v_group)
           AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid
                           WHERE m.member = r.oid AND g.rolname <> v_group)
      INTO v_ours FROM pg_catalog.pg_roles r WHERE r.rolname = v_login;
    IF NOT v_ours THEN
      RAISE EXCEPTION USING ERRCODE = '42501',
        MESSAGE = pg_catalog.format('role %s exists and is not an operator login of this account set', v_login);
    END IF;
    IF NOT v_row THEN
      EXECUTE pg_catalog.format('DROP ROLE %I', v_login);
      RETURN;
    END IF;
  ELSIF NOT v_row THEN
    RETURN;
  ELSE
    EXECUTE pg_catalog.format('CREATE ROLE %I NOLOGIN IN ROLE %I', v_login, v_group);
    -- A workstation that dies inside a transaction releases its locks within a minute.
    EXECUTE pg_catalog.format('ALTER ROLE %I SET idle_in_transaction_session_timeout = %L', v_login, '60s');
    EXECUTE pg_catalog.format('ALTER ROLE %I SET tcp_keepalives_idle = 30', v_login);
    EXECUTE pg_catalog.format('ALTER ROLE %I SET tcp_keepalives_interval = 10', v_login);
    EXECUTE pg_catalog.format('ALTER ROLE %I SET tcp_keepalives_count = 3', v_login);
  END IF;
  IF p_verifier IS NOT NULL THEN
    IF p_verifier !~ '^SCRAM-SHA-256\$[0-9]+:[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+:[A-Za-z0-9+/=]+$' THEN
      RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = 'not a password verifier';
    END IF;
    EXECUTE pg_catalog.format('ALTER ROLE %I PASSWORD %L', v_login, p_verifier);
  END IF;
  EXECUTE pg_catalog.format('ALTER ROLE %I %s', v_login, CASE WHEN v_state = 1 THEN 'LOGIN' ELSE 'NOLOGIN' END);
END
$f$)",

    // An operator in use who shows he knows the password stored in the account set gets
    // it as his login's password (his first log-in after the upgrade, or after his login
    // was made anew).
    R"(CREATE OR REPLACE FUNCTION public.mx_login_migrate(p_code text, p_derived text, p_verifier text) RETURNS boolean
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE c text; s text; st numeric;
BEGIN
  SELECT u.usercode, u.userpassword, u.usestate INTO c, s, st FROM public.zluserinfo u
    WHERE u.usercode = pg_catalog.btrim(p_code);
  IF NOT FOUND OR st IS DISTINCT FROM 1 OR NOT public.mx_hash_matches(s, p_derived) THEN
    RETURN false;
  END IF;
  PERFORM public.mx_sync_login(c, p_verifier);
  RETURN true;
END
$f$)",

    R"(CREATE OR REPLACE FUNCTION public.mx_admin_password_empty(p_derived text) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$ SELECT COALESCE((SELECT public.mx_hash_matches(u.userpassword, p_derived) FROM public.zluserinfo u
                     WHERE u.usercode = 'admin'), false) $f$)",

    // The calling operator's own password, after the old one matched.
    R"(CREATE OR REPLACE FUNCTION public.mx_change_password(p_old_derived text, p_new_hash text, p_verifier text)
  RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE c text; s text;
BEGIN
  SELECT u.usercode, u.userpassword INTO c, s FROM public.zluserinfo u
    WHERE public.mx_login_name(u.usercode) = SESSION_USER::text;
  IF NOT FOUND OR NOT public.mx_hash_matches(s, p_old_derived) THEN
    RETURN false;
  END IF;
  IF p_new_hash IS NULL THEN
    RETURN true;
  END IF;
  IF p_new_hash !~ '^pbkdf2-sha256\$[0-9]+\$[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = 'not a password hash';
  END IF;
  UPDATE public.zluserinfo SET userpassword = p_new_hash WHERE usercode = c;
  PERFORM public.mx_sync_login(c, p_verifier);
  RETURN true;
END
$f$)",

    // The calling operator's own hint question and answer, after password, question and
    // answer matched.
    R"(CREATE OR REPLACE FUNCTION public.mx_change_hint(p_derived text, p_old_question text, p_old_answer_derived text,
    p_new_question text, p_new_answer_hash text)
  RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE c text; s text; q text; a text;
BEGIN
  SELECT u.usercode, u.userpassword, u.userwenti, u.userdaan INTO c, s, q, a FROM public.zluserinfo u
    WHERE public.mx_login_name(u.usercode) = SESSION_USER::text;
  IF NOT FOUND OR NOT public.mx_hash_matches(s, p_derived) OR pg_catalog.btrim(COALESCE(q, '')) <> p_old_question
     OR NOT public.mx_hash_matches(a, p_old_answer_derived) THEN
    RETURN false;
  END IF;
  IF p_new_answer_hash !~ '^pbkdf2-sha256\$[0-9]+\$[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = 'not a hint hash';
  END IF;
  UPDATE public.zluserinfo SET userwenti = p_new_question, userdaan = p_new_answer_hash WHERE usercode = c;
  RETURN true;
END
$f$)",

    // A forgotten password: code, question and answer must match.
    R"(CREATE OR REPLACE FUNCTION public.mx_recover_password(p_code text, p_question text, p_answer_derived text,
    p_new_hash text, p_verifier text)
  RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE c text; q text; a text;
BEGIN
  SELECT u.usercode, u.userwenti, u.userdaan INTO c, q, a FROM public.zluserinfo u
    WHERE u.usercode = pg_catalog.btrim(p_code);
  IF NOT FOUND OR pg_catalog.btrim(COALESCE(q, '')) <> p_question OR NOT public.mx_hash_matches(a, p_answer_derived) THEN
    RETURN false;
  END IF;
  IF p_new_hash IS NULL THEN
    RETURN true;
  END IF;
  IF p_new_hash !~ '^pbkdf2-sha256\$[0-9]+\$[A-Za-z0-9+/=]+\$[A-Za-z0-9+/=]+$' THEN
    RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = 'not a password hash';
  END IF;
  UPDATE public.zluserinfo SET userpassword = p_new_hash WHERE usercode = c;
  PERFORM public.mx_sync_login(c, p_verifier);
  RETURN true;
END
$f$)",

    // Every operator gets his login (the administrator's first), and the logins of
    // operators no longer in the list (a restore brought back another one) are dropped.
    // For the administrator and for the setup run as superuser.
    R"(CREATE OR REPLACE FUNCTION public.mx_sync_logins() RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE c text; r text;
BEGIN
  IF SESSION_USER::text <> public.mx_login_name('admin')
     AND NOT COALESCE((SELECT s.rolsuper FROM pg_catalog.pg_roles s WHERE s.rolname = SESSION_USER::text), false) THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'only the administrator manages operator logins';
  END IF;
  FOR c IN SELECT u.usercode FROM public.zluserinfo u
           ORDER BY (pg_catalog.lower(u.usercode) <> 'admin'), u.usercode LOOP
    PERFORM public.mx_sync_login(c, NULL);
  END LOOP;
  FOR r IN SELECT m.rolname FROM pg_catalog.pg_roles m JOIN pg_catalog.pg_auth_members a ON a.member = m.oid
           JOIN pg_catalog.pg_roles g ON g.oid = a.roleid
           WHERE g.rolname = public.mx_operators_group() AND NOT m.rolsuper
             AND NOT EXISTS (SELECT 1 FROM public.zluserinfo u WHERE public.mx_login_name(u.usercode) = m.rolname) LOOP
    EXECUTE pg_catalog.format('DROP ROLE %I', r);
  END LOOP;
END
$f$)",

    // The administrator makes another operator's login follow his row (after adding,
    // editing, stopping or deleting him), with a new password when a verifier is given.
    R"(CREATE OR REPLACE FUNCTION public.mx_set_login(p_code text, p_verifier text) RETURNS void
  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS
$f$
BEGIN
  IF SESSION_USER::text <> public.mx_login_name('admin') THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'only the administrator manages operator logins';
  END IF;
  PERFORM public.mx_sync_login(p_code, p_verifier);
END
$f$)",
    // Whether the session's operator holds a right: for one of the menu items `p_keys`
    // (its row allows it, or it has none), one of the controls `p_controls` below it (its
    // row allows it, or it has none; '' names no control, so the menu item alone counts).
    // The server's superuser (the setup) always may; any other login that is no operator
    // of this account set never.
    R"(CREATE OR REPLACE FUNCTION public.mx_may(p_keys text[], p_controls text[]) RETURNS boolean
  LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE c text;
BEGIN
  IF COALESCE((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = SESSION_USER::text), false) THEN
    RETURN true;
  END IF;
  SELECT u.usercode INTO c FROM public.zluserinfo u WHERE public.mx_login_name(u.usercode) = SESSION_USER::text;
  IF NOT FOUND THEN
    RETURN false;
  END IF;
  RETURN EXISTS (
    SELECT 1 FROM pg_catalog.unnest(p_keys) k(key)
    WHERE NOT EXISTS (SELECT 1 FROM public.zlusermodule m WHERE m.usercode = c AND m.ifform = 1
                        AND pg_catalog.upper(pg_catalog.btrim(m.moduleenname)) = pg_catalog.upper(k.key)
                        AND m.canpop IS DISTINCT FROM 1)
      AND EXISTS (SELECT 1 FROM pg_catalog.unnest(p_controls) x(ctl)
                  WHERE NOT EXISTS (
                    SELECT 1 FROM public.zlusermodule b JOIN public.zlusermodule m
                      ON m.usercode = b.usercode AND b.upkey = m.mainkey
                    WHERE m.usercode = c AND pg_catalog.upper(pg_catalog.btrim(m.moduleenname)) = pg_catalog.upper(k.key)
                      AND pg_catalog.btrim(b.moduleenname) = x.ctl AND b.canpop IS DISTINCT FROM 1)));
END
$f$)",

    // Audit flags: setting one needs the bill type's 审核 right, clearing or deleting an
    // audited bill its 去审 right. TG_ARGV[0]: the bill type's menu item.
    R"(CREATE OR REPLACE FUNCTION public.mx_guard_audit() RETURNS trigger
  LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE v_control text;
BEGIN
  IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND NOT COALESCE(NEW.issh, false)) THEN
    v_control := 'btnNoSh';
  ELSE
    v_control := 'btnSh';
  END IF;
  IF NOT public.mx_may(ARRAY[TG_ARGV[0]], ARRAY[v_control]) THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = pg_catalog.format('permission denied: %s of %s needs the right %s', TG_OP, TG_TABLE_NAME, v_control);
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  RETURN NEW;
END
$f$)",

    // Stock figures, partner and bank balances and settled amounts: changed by posting
    // (an audit or un-audit right of any bill type, TG_ARGV: their menu items), a rebuild,
    // a restore or emptying the account set. Row triggers (balances) are called for the
    // rows that changed them; statement triggers (stock rows, settled amounts) see the
    // statement's rows in mx_old / mx_new and ask for the right once, when a stock figure
    // or settled amount changed: an inserted stock row, a deleted one still holding stock,
    // or a row whose key and figures are not among the old rows' (the program never
    // changes a stock row's key).
    R"(CREATE OR REPLACE FUNCTION public.mx_guard_posting() RETURNS trigger
  LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS
$f$
DECLARE v_changed boolean := true;
BEGIN
  IF TG_LEVEL = 'STATEMENT' AND TG_OP <> 'TRUNCATE' THEN
    IF TG_TABLE_NAME = 'stockinfo' THEN
      IF TG_OP = 'INSERT' THEN
        v_changed := EXISTS (SELECT 1 FROM mx_new);
      ELSIF TG_OP = 'DELETE' THEN
        v_changed := EXISTS (SELECT 1 FROM mx_old o WHERE o.spcount <> 0 OR o.spcosqty <> 0 OR o.spmoney <> 0);
      ELSE
        v_changed := EXISTS (SELECT o.stockid, o.spcode, o.spcount, o.spcosqty, o.spmoney FROM mx_old o
                             EXCEPT ALL
                             SELECT n.stockid, n.spcode, n.spcount, n.spcosqty, n.spmoney FROM mx_new n);
      END IF;
    ELSE
      v_changed := EXISTS (SELECT o.billcode, o.getedmoney FROM mx_old o
                           EXCEPT ALL
                           SELECT n.billcode, n.getedmoney FROM mx_new n);
    END IF;
  END IF;
  IF v_changed AND NOT public.mx_may(TG_ARGV::text[], ARRAY['btnSh', 'btnNoSh'])
     AND NOT public.mx_may(ARRAY['mmReBuildData', 'mmRest', 'mmClean'], ARRAY['']) THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = pg_catalog.format('permission denied: %s of %s needs an audit right', TG_OP, TG_TABLE_NAME);
  END IF;
  IF TG_LEVEL = 'STATEMENT' THEN
    RETURN NULL;
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  RETURN NEW;
END
$f$)",
};

// Who may call what (the internal ones: nobody but their owner).
const char *const ForLoginRole[] = {"mx_operators_group()", "mx_login_name(text)", "mx_salt(text, boolean)",
                                    "mx_login_migrate(text, text, text)", "mx_admin_password_empty(text)",
                                    "mx_recover_password(text, text, text, text, text)"};
const char *const ForOperators[] = {"mx_change_password(text, text, text)",
                                    "mx_change_hint(text, text, text, text, text)", "mx_set_login(text, text)",
                                    "mx_sync_logins()", "mx_may(text[], text[])"};
const char *const Internal[] = {"mx_hash_matches(text, text)", "mx_sync_login(text, text)", "mx_guard_audit()",
                                "mx_guard_posting()"};

// Written by the administrator's login only; the operators group reads them.
const QStringList AdminTables{u"zluserinfo"_s, u"zlusermodule"_s, u"zlfunmodule"_s, u"zlcompany"_s};
// The columns of the operator list anybody connected may read.
const QString ListColumns = u"usercode, username, usestate, userwenti"_s;

// Secrets still stored in clear text (an account set of an early version) become hashes,
// so the functions above only ever compare hashes. Written as the owner role.
void hashClearSecrets(Database &su, const QString &owner)
{
    Transaction tx(su);
    su.exec(u"SET LOCAL ROLE "_s + quotedIdent(owner));
    QSqlQuery q = su.exec(u"SELECT usercode, userpassword, userdaan FROM public.zluserinfo"_s);
    struct Row {
        QString code, pwd, answer;
    };
    std::vector<Row> rows;
    while (Database::next(q))
        rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    for (const Row &r : rows) {
        if (!password::isHash(r.pwd))
            su.exec(u"UPDATE public.zluserinfo SET userpassword = :h WHERE usercode = :c"_s,
                    {{u":h"_s, password::hash(r.pwd.trimmed())}, {u":c"_s, r.code}});
        if (!r.answer.trimmed().isEmpty() && !password::isHash(r.answer))
            su.exec(u"UPDATE public.zluserinfo SET userdaan = :h WHERE usercode = :c"_s,
                    {{u":h"_s, password::hash(r.answer.trimmed())}, {u":c"_s, r.code}});
    }
    tx.commit();
}

} // namespace

QString managerRoleName(const QString &role)
{
    return role + u"_mgr"_s;
}

QString operatorsRoleName(const QString &role)
{
    return role + u"_ops"_s;
}

const QStringList &operatorFunctionNames()
{
    static const QStringList names{u"mx_operators_group"_s, u"mx_login_name"_s,     u"mx_hash_matches"_s,
                                   u"mx_salt"_s,            u"mx_sync_login"_s,     u"mx_login_migrate"_s,
                                   u"mx_admin_password_empty"_s, u"mx_change_password"_s, u"mx_change_hint"_s,
                                   u"mx_recover_password"_s, u"mx_set_login"_s, u"mx_sync_logins"_s,
                                   u"mx_may"_s, u"mx_guard_audit"_s, u"mx_guard_posting"_s};
    return names;
}

void settleOperatorRoles(Database &su, const QString &role)
{
    settleRole(su, managerRoleName(role), false, true);
    settleRole(su, operatorsRoleName(role), false);
}

void installOperatorLogins(Database &su, const QString &database, const QString &role)
{
    const QString owner = quotedIdent(ownerRoleName(role));
    const QString mgr = quotedIdent(managerRoleName(role));
    const QString r = quotedIdent(role);
    const QString db = quotedIdent(database);
    hashClearSecrets(su, ownerRoleName(role));

    Transaction tx(su);
    for (const char *sql : FunctionsSql)
        su.exec(QString::fromUtf8(sql));
    const QString groupName = su.scalar(u"SELECT public.mx_operators_group()"_s).toString();
    const QString group = quotedIdent(groupName);
    // The group of this account set's operators: no login, member of the operators role only.
    if (!roleExists(su, groupName))
        su.exec(u"CREATE ROLE "_s + group + u" NOLOGIN"_s);
    settleRole(su, groupName, false);
    su.exec(u"GRANT "_s + quotedIdent(operatorsRoleName(role)) + u" TO "_s + group);

    QStringList forLogin, forOperators, internal;
    for (const char *f : ForLoginRole)
        forLogin << u"public."_s + QString::fromLatin1(f);
    for (const char *f : ForOperators)
        forOperators << u"public."_s + QString::fromLatin1(f);
    for (const char *f : Internal)
        internal << u"public."_s + QString::fromLatin1(f);
    for (const QString &f : forLogin + forOperators + internal) {
        su.exec(u"ALTER FUNCTION "_s + f + u" OWNER TO "_s + mgr);
        su.exec(u"REVOKE ALL ON FUNCTION "_s + f + u" FROM PUBLIC"_s);
    }
    for (const QString &f : forLogin)
        su.exec(u"GRANT EXECUTE ON FUNCTION "_s + f + u" TO "_s + r + u", "_s + group);
    for (const QString &f : forOperators)
        su.exec(u"GRANT EXECUTE ON FUNCTION "_s + f + u" TO "_s + group);

    // What only posting may change is guarded on the server too (see guardStatements()).
    for (const QString &g : guardStatements())
        su.exec(g);

    // The management role reads and writes the operators' secrets and nothing else.
    su.exec(u"GRANT CONNECT ON DATABASE "_s + db + u" TO "_s + mgr);
    su.exec(u"GRANT USAGE ON SCHEMA public TO "_s + mgr);
    su.exec(u"GRANT SELECT, UPDATE ON TABLE public.zluserinfo TO "_s + mgr);

    // The operators' group: the tables' rows, as the login role had them before.
    su.exec(u"REVOKE ALL ON DATABASE "_s + db + u" FROM PUBLIC"_s);
    su.exec(u"GRANT CONNECT, TEMPORARY ON DATABASE "_s + db + u" TO "_s + group);
    su.exec(u"GRANT USAGE ON SCHEMA public TO "_s + group);
    su.exec(u"GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON ALL TABLES IN SCHEMA public TO "_s + group);
    su.exec(u"GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO "_s + group);
    const QString later = u"ALTER DEFAULT PRIVILEGES FOR ROLE "_s + owner + u" IN SCHEMA public "_s;
    su.exec(later + u"GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON TABLES TO "_s + group);
    su.exec(later + u"GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO "_s + group);
    for (const QString &t : AdminTables)
        su.exec(u"REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON TABLE public."_s + t + u" FROM "_s + group);
    su.exec(u"REVOKE SELECT ON TABLE public.zluserinfo FROM "_s + group);
    su.exec(u"GRANT SELECT ("_s + ListColumns + u", usernote) ON TABLE public.zluserinfo TO "_s + group);

    // The workstations' login: the operator list and the company heading for the login
    // window, nothing more.
    su.exec(u"GRANT CONNECT ON DATABASE "_s + db + u" TO "_s + r);
    su.exec(u"GRANT USAGE ON SCHEMA public TO "_s + r);
    su.exec(u"REVOKE ALL ON ALL TABLES IN SCHEMA public FROM "_s + r);
    su.exec(u"REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM "_s + r);
    su.exec(later + u"REVOKE ALL ON TABLES FROM "_s + r);
    su.exec(later + u"REVOKE ALL ON SEQUENCES FROM "_s + r);
    su.exec(u"REVOKE TEMPORARY ON DATABASE "_s + db + u" FROM "_s + r);
    su.exec(u"GRANT SELECT ("_s + ListColumns + u") ON TABLE public.zluserinfo TO "_s + r);
    su.exec(u"GRANT SELECT ON TABLE public.zlcompany TO "_s + r);

    // A login for every operator, left without password until he logs in.
    su.exec(u"SELECT public.mx_sync_logins()"_s);
    const QString admin = su.scalar(u"SELECT public.mx_login_name('admin')"_s).toString();
    if (roleExists(su, admin))
        for (const QString &t : AdminTables)
            su.exec(u"GRANT INSERT, UPDATE, DELETE, TRUNCATE ON TABLE public."_s + t + u" TO "_s + quotedIdent(admin));
    tx.commit();
}

} // namespace mx::server

namespace mx::server {

bool hasOperatorLogins(Database &db)
{
    if (db.edition() != Edition::Server)
        return false;
    return db.scalar(u"SELECT pg_catalog.to_regprocedure('public.mx_login_migrate(text, text, text)') IS NOT NULL"_s)
        .toBool();
}

} // namespace mx::server
