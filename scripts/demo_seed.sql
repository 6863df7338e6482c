-- Demo data for a POS database created from tests/fixtures/pos_schema.sql: one restaurant with its
-- users, cities, payment forms, an open cash session for today, categories, products with stock and two
-- production printers. Integration settings (ifood_*, vitrinet_*) are columns the schema upgrade adds,
-- so they are set after Pedivia's first start, not here.

BEGIN;

INSERT INTO cidades (cid_001, cid_002, cid_003, cid_004) VALUES
  (1, 'SÃO PAULO',      '3550308',   'SP'),
  (2, 'CAMPINAS',       '35.095.02', 'SP'),
  (3, 'GUARULHOS',      '3518800',   'SP'),
  (4, 'SANTO ANDRÉ',    '35.478.09', 'SP'),
  (5, 'RIO DE JANEIRO', '3304557',   'RJ'),
  (6, 'BELO HORIZONTE', '31.062.00', 'MG');

-- ecommerce_id1 … ecommerce_id5: the payment forms (below) of the e-commerce site's payment codes.
INSERT INTO empresas (emp_001, emp_002, emp_003, emp_004, emp_005, emp_006, emp_007, emp_008, emp_009,
                      cid_001, emp_010, emp_012, emp_014, ecommerce_ativo, integracao_ativo,
                      ecommerce_id1, ecommerce_id2, ecommerce_id3, ecommerce_id4, ecommerce_id5)
VALUES (1, 'CANTINA BELLA NAPOLI COMERCIO DE ALIMENTOS LTDA', 'Cantina Bella Napoli', '12.345.678/0001-95',
        '123.456.789.110', 'Rua Augusta', '1508', 'Consolação', '01304001',
        1, 'SP', '(11) 3251-0000', 'contato@bellanapoli.com.br', true, false,
        '1', '2', '3', '4', '8');

INSERT INTO usuarios (usu_001, emp_001, usu_002, usu_003, sit_001) VALUES
  (1, 1, 'ADMINISTRADOR',     'admin',      1),
  (2, 1, 'MARIA APARECIDA',   'maria',      1),
  (3, 1, 'INTEGRAÇÃO PEDIDOS', 'integracao', 1),
  (4, 1, 'JOÃO ENTREGADOR',   'joao',       1);

-- sfi_codigo: 1 dinheiro, 3 crédito, 4 débito, 5 fiado, 11 transferência, 12 online, others "outros".
-- link_vitrinet: the web partner's method code each form stands for.
INSERT INTO formapgto (for_001, emp_001, for_002, sfi_codigo, link_vitrinet) VALUES
  (1,  1, 'DINHEIRO',           1,  1),
  (2,  1, 'CARTÃO DE CRÉDITO',  3,  2),
  (3,  1, 'CARTÃO DE DÉBITO',   4,  3),
  (4,  1, 'PIX',                11, 4),
  (5,  1, 'VALE REFEIÇÃO',      2,  6),
  (6,  1, 'VALE ALIMENTAÇÃO',   2,  7),
  (7,  1, 'FIADO',              5,  11),
  (8,  1, 'PAGAMENTO ONLINE',   12, 12),
  (9,  1, 'IFOOD',              12, 13),
  (10, 1, 'NAO IDENTIFICADA',   99, NULL);

-- iFood payment codes linked to the forms above; Pedivia's upgrade keeps descriptions and types current.
INSERT INTO pgtos_ifood (code, descricao, tipo, id_forma) VALUES
  ('CASH',               'DINHEIRO',                  -1, 1),
  ('IFOOD_CREDIT',       'CARTÃO DE CRÉDITO OFFLINE', 1,  2),
  ('IFOOD_DEBIT',        'CARTÃO DE DEBITO OFFLINE',  1,  3),
  ('IFOOD_MEAL_VOUCHER', 'TICKETS OFFLINE',           1,  5),
  ('IFOOD_ONLINE',       'PAGAMENTO ONLINE IFOOD',    0,  9);

-- The open cash session (id_situacao 4) that imported sales are booked to.
INSERT INTO caixa (emp_001, id_situacao, id_usuario, data_abertura, valor_abertura)
VALUES (1, 4, 2, current_date + time '08:00', 150.00);

INSERT INTO setor_estoque (id_setor, emp_001, descricao) VALUES
  (1, 1, 'ESTOQUE GERAL'),
  (2, 1, 'BAR');

INSERT INTO categoria (cat_001, emp_001, cat_002, sit_001, usu_001_1, dat_001_1, b_exibir_icone) VALUES
  (1, 1, 'PIZZAS',     1, 1, current_date, false),
  (2, 1, 'BEBIDAS',    1, 1, current_date, false),
  (3, 1, 'SOBREMESAS', 1, 1, current_date, false),
  (4, 1, 'LANCHES',    1, 1, current_date, false),
  (5, 1, 'ADICIONAIS', 1, 1, current_date, false);

-- mat_004 is the code the order channels send as the item's external code.
INSERT INTO materiais (mat_001, emp_001, mat_003, mat_004, uni_001, mtp_001, mat_009, mat_021, sit_001,
                       cat_001, mat_008, mat_012, mat_014, id_setor, trabalha_pacote, controlar_estoque,
                       impressora_producao, tipo_produto, dat_001_1)
VALUES
  (1,  1, 'PIZZA MUSSARELA',             '101', 1, 1, 0, 2, 1, 1, 54.90, 18.00, 0, 1, false, false, 'COZINHA', 0, current_date),
  (2,  1, 'PIZZA CALABRESA',             '102', 1, 1, 0, 2, 1, 1, 56.90, 19.50, 0, 1, false, false, 'COZINHA', 0, current_date),
  (3,  1, 'PIZZA MARGUERITA',            '103', 1, 1, 0, 2, 1, 1, 58.90, 20.00, 0, 1, false, false, 'COZINHA', 0, current_date),
  (4,  1, 'PIZZA QUATRO QUEIJOS',        '104', 1, 1, 0, 2, 1, 1, 62.90, 24.00, 0, 1, false, false, 'COZINHA', 0, current_date),
  (5,  1, 'REFRIGERANTE LATA 350ML',     '201', 1, 1, 0, 2, 1, 2,  7.00,  3.10, 24, 2, false, true, 'BAR', 0, current_date),
  (6,  1, 'SUCO DE LARANJA 500ML',       '202', 1, 1, 0, 2, 1, 2, 12.00,  4.00, 10, 2, false, true, 'BAR', 0, current_date),
  (7,  1, 'ÁGUA MINERAL 500ML',          '203', 1, 1, 0, 2, 1, 2,  4.50,  1.20, 24, 2, false, true, 'BAR', 0, current_date),
  (8,  1, 'PUDIM DE LEITE',              '301', 1, 1, 0, 2, 1, 3, 14.00,  4.50, 5, 1, false, true, 'COZINHA', 0, current_date),
  (9,  1, 'PETIT GATEAU',                '302', 1, 1, 0, 2, 1, 3, 22.00,  7.00, 5, 1, false, true, 'COZINHA', 0, current_date),
  (10, 1, 'X-BURGUER',                   '401', 1, 1, 0, 2, 1, 4, 28.00,  9.50, 0, 1, false, false, 'COZINHA', 0, current_date),
  (11, 1, 'BORDA RECHEADA CATUPIRY',     '501', 1, 1, 0, 2, 1, 5,  9.00,  2.50, 0, 1, false, false, 'COZINHA', 1, current_date),
  (12, 1, 'BACON EXTRA',                 '502', 1, 1, 0, 2, 1, 5,  5.00,  1.80, 0, 1, false, false, 'COZINHA', 1, current_date);

INSERT INTO setor_estoque_material (id_setor, id_material, quantidade)
SELECT id_setor, mat_001, CASE WHEN controlar_estoque THEN 48 ELSE 0 END FROM materiais;

INSERT INTO impressora (id, descricao, modelo, porta, deviceparams, colunas, espacoentrelinhas, linhasbuffer,
                        linhaspular, cortarpapel, controleport, traduzirtags, ignorartags, paginadecodigo)
VALUES
  (1, 'COZINHA', 1, 'TCP:192.168.0.31:9100', '', 48, 0, 0, 3, 1, 0, 1, 0, 2),
  (2, 'BAR',     1, 'LPT1',                  '', 42, 0, 0, 3, 1, 0, 1, 0, 2);

COMMIT;
