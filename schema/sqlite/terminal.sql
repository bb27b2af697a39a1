-- The terminal's own tables in the store (see schema/mariadb/terminal.sql).
create table vuvavir_trava (
  mesa integer not null primary key,
  versao bigint not null default 0
);
create table vuvavir_lancamento (
  id char(36) not null primary key,
  codigo_item bigint,
  estacao varchar(60),
  momento timestamp not null
);
