-- The terminal's own tables in the store (see schema/mariadb/terminal.sql).
create table vuvavir_trava (
  mesa integer not null primary key,
  versao bigint not null default 0
);
